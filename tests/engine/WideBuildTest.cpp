// The hot loops run in an AVX2 build where the processor has it, and in the SSE2 build every
// x86-64 processor runs. Both must give the same bits: the processor is run both ways over the
// same material, every character, a mono track, auto gain on (its correction's gain) and the
// carve cutting, switching on and off.

#include "dsp/WideBuild.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct WideBuildSwitch
{
    ~WideBuildSwitch() { WideBuild::setEnabled (true); }
};

std::vector<std::vector<float>> render (bool wide, int character, int channels)
{
    WideBuild::setEnabled (wide);
    ProcessorHarness h (channels, 2, 48000.0, 512);
    h.set ("reverbCharacter", static_cast<float> (character));
    h.set ("reverbType", 2.0f);
    h.set ("reverbSize", 100.0f);
    h.set ("carve", 100.0f);
    h.set ("autoGain", 1.0f);
    h.processor.reset();
    EXPECT_TRUE (h.settleReverb());

    const int length = 48000;
    const auto music = noise (length, 0.3f, 3);
    auto voice = noise (length, 0.4f, 8);
    for (int i = length / 3; i < length / 2; ++i)
        voice[static_cast<size_t> (i)] = 0.0f; // a pause: the carve lets go and comes back
    std::vector<std::vector<float>> track (static_cast<size_t> (channels), music);
    return h.run (track, { voice }, 300);
}
} // namespace

TEST (WideBuild, GivesTheSameBitsAsTheBaselineBuild)
{
    if (! WideBuild::setEnabled (true))
        GTEST_SKIP() << "this processor runs the baseline build only";
    WideBuildSwitch restore;

    for (int character = 0; character < 6; ++character)
        for (const int channels : { 1, 2 })
        {
            if (channels == 1 && character != 0 && character != 5)
                continue;
            const auto wide = render (true, character, channels);
            const auto baseline = render (false, character, channels);
            ASSERT_EQ (wide.size(), baseline.size());
            for (size_t ch = 0; ch < wide.size(); ++ch)
                EXPECT_EQ (std::memcmp (wide[ch].data(), baseline[ch].data(), wide[ch].size() * sizeof (float)), 0)
                    << "character " << character << ", " << channels << " channels, channel " << ch;
        }
}
