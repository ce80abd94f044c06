#pragma once

// The hot loops are built twice, for any x86-64 (SSE2) and for processors with AVX2 (twice as
// wide vectors, three-operand instructions), and the one for the processor at hand is chosen
// when the plug-in loads. The AVX2 build leaves out fused multiply-adds: every operation rounds
// exactly as in the other build, so both give the same bits. GCC only: the sanitizer builds
// (clang) run the one build.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__)
    #define NADREL_WIDE_BUILD [[gnu::target_clones ("avx2", "default")]]
#else
    #define NADREL_WIDE_BUILD
#endif
