#pragma once

#include <fftw3.h>

#include <array>
#include <cstddef>

#if defined(__x86_64__)
// FFTW's own tests of the processor for its SIMD transforms (not in its public header).
extern "C" int fftwf_have_simd_sse2 (void);
extern "C" int fftwf_have_simd_avx (void);
#endif

// How RealFft plans its transforms, shared with the tool that records FFTW's choices for them
// when the plug-in is built (tools/fftwwisdom, see FftwWisdom.h).
namespace FftwPlanning
{
// Estimated, not measured (measuring would take a second per size at start-up), for aligned
// out-of-place arrays, without FFTW's buffered solvers: the plans run without allocating.
constexpr unsigned forwardFlags = FFTW_ESTIMATE | FFTW_NO_BUFFERING;
constexpr unsigned inverseFlags = forwardFlags | FFTW_DESTROY_INPUT;
constexpr size_t arrayAlignment = 64; // AlignedFloats'

// The sizes the convolutions plan: twice their partitions of 64, 256, 1024 and 8192 samples,
// and 4096 and 8192, in which the largest partitions' transforms run their quarters and halves.
constexpr std::array<int, 6> convolutionSizes { 128, 512, 2048, 4096, 8192, 16384 };

// The SIMD transforms FFTW can run on this processor, as bits: its estimates choose among
// those, so plans estimated on processors with the same bits are the same plans. 0 elsewhere.
inline int simdFeatures() noexcept
{
#if defined(__x86_64__)
    return (fftwf_have_simd_sse2() != 0 ? 1 : 0) | (fftwf_have_simd_avx() != 0 ? 2 : 0);
#else
    return 0;
#endif
}
} // namespace FftwPlanning
