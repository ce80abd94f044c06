#include "dsp/ConvolutionResponse.h"
#include "dsp/FftwWisdom.h"
#include "dsp/FftwPlanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#if JUCE_DSP_USE_STATIC_FFTW
    #include "dsp/FftwPlanning.h"

namespace
{
// FFTW's description of the forward and inverse plans it makes for a size now.
std::string plansFor (int size, unsigned extraFlags)
{
    AlignedFloats samples (static_cast<size_t> (size)), bins (static_cast<size_t> (size) + 2);
    auto* forward = fftwf_plan_dft_r2c_1d (size, samples.data(), reinterpret_cast<fftwf_complex*> (bins.data()), FftwPlanning::forwardFlags | extraFlags);
    auto* inverse = fftwf_plan_dft_c2r_1d (size, reinterpret_cast<fftwf_complex*> (bins.data()), samples.data(), FftwPlanning::inverseFlags | extraFlags);
    std::string described = "none";
    if (forward != nullptr && inverse != nullptr)
    {
        auto* f = fftwf_sprint_plan (forward);
        auto* i = fftwf_sprint_plan (inverse);
        described = std::string (f) + "\n" + i;
        std::free (f);
        std::free (i);
    }
    if (forward != nullptr)
        fftwf_destroy_plan (forward);
    if (inverse != nullptr)
        fftwf_destroy_plan (inverse);
    return described;
}
} // namespace

// The wisdom recorded at build time holds a plan for every size the convolutions use, and it is
// the plan FFTW estimates here without it: the transforms come out the same, bit for bit.
TEST (FftwWisdom, HoldsTheVeryPlansFftwEstimatesForEveryConvolutionSize)
{
    std::vector<float> longResponse (20000, 0.5f);
    const float* channels[] { longResponse.data() };
    const auto response = ConvolutionResponse::of (channels, 1, static_cast<int> (longResponse.size()));
    for (const auto& part : response->parts())
    {
        const auto& sizes = FftwPlanning::convolutionSizes;
        EXPECT_NE (std::find (sizes.begin(), sizes.end(), part.fft->size()), sizes.end()) << part.fft->size();
    }

    if (FftwWisdom::recorded.simdFeatures != FftwPlanning::simdFeatures())
        GTEST_SKIP() << "recorded on a processor with other SIMD features: FFTW plans without it here";

    const std::lock_guard<std::mutex> lock (fftwPlannerLock());
    for (const auto size : FftwPlanning::convolutionSizes)
    {
        fftwf_forget_wisdom();
        const auto estimated = plansFor (size, 0);
        fftwf_forget_wisdom();
        ASSERT_NE (fftwf_import_wisdom_from_string (FftwWisdom::recorded.text), 0);
        const auto fromWisdom = plansFor (size, FFTW_WISDOM_ONLY);
        EXPECT_EQ (fromWisdom, estimated) << size;
    }
    fftwf_forget_wisdom();
    fftwf_import_wisdom_from_string (FftwWisdom::recorded.text);
}
#endif
