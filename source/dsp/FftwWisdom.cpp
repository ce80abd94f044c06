/*
 * Imports the build-time FFTW wisdom when this processor's SIMD feature bits equal the recorded
 * ones.
 */
#include "dsp/FftwWisdom.h"

#if JUCE_DSP_USE_STATIC_FFTW
    #include "dsp/FftwPlanning.h"

bool FftwWisdom::load() noexcept
{
    // Evaluated on the first call only, so a mismatch or a failed import stays false; recorded
    // bits of 0 never match.
    static const bool loaded = recorded.simdFeatures != 0 && recorded.simdFeatures == FftwPlanning::simdFeatures()
                               && fftwf_import_wisdom_from_string (recorded.text) != 0;
    return loaded;
}
#endif
