#pragma once

// The hot loops are built twice, for any x86-64 (SSE2) and for processors with AVX2 (twice as
// wide vectors, three-operand instructions), and the one for the processor at hand runs. The
// AVX2 build leaves out fused multiply-adds: every operation rounds exactly as in the other
// build, so both give the same bits (a test runs the processor both ways and compares).
//
// A class with such a loop has a member for each build around one always-inline body, and
// chooses between them on WideBuild::enabled(), e.g.
//     void Thing::process (...) { WideBuild::enabled() ? processWide (...) : processBaseline (...); }
//     NADREL_WIDE_TARGET void Thing::processWide (...) { processBody (...); }
#if defined(__x86_64__) && defined(__GNUC__)
    #define NADREL_WIDE_TARGET [[gnu::target ("avx2")]]
#else
    #define NADREL_WIDE_TARGET
#endif

// Older loops are built both ways by the compiler and chosen when the plug-in loads. GCC only:
// the sanitizer builds (clang) run the one build.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
    #define NADREL_WIDE_BUILD [[gnu::target_clones ("avx2", "default")]]
#else
    #define NADREL_WIDE_BUILD
#endif

namespace WideBuild
{
// True when the AVX2 builds run: on a processor that has AVX2, unless switched off.
bool enabled() noexcept;

// Tests and benchmarks switch the AVX2 builds off and on to compare them. Returns whether
// they run now (never on a processor without AVX2).
bool setEnabled (bool wide) noexcept;
} // namespace WideBuild
