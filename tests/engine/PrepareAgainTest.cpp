// A host that changes its rate or block size prepares the plug-in again. Instances share what
// they make at prepare (room responses, transformed responses, the first Nimbus response), kept
// while some instance uses it: whatever other instances at other settings come and go
// meanwhile, an instance prepared again must play exactly as it would alone.

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace
{
struct Setting
{
    double rate;
    int block;
};

void choose (ProcessorHarness& h, int character)
{
    h.set ("reverbCharacter", static_cast<float> (character));
    h.set ("reverbType", 2.0f);
    h.set ("reverbSize", 100.0f);
    h.set ("carve", 100.0f);
}

std::vector<std::vector<float>> play (ProcessorHarness& h)
{
    h.processor.reset();
    EXPECT_TRUE (h.settleReverb());
    const int length = 24000;
    const std::vector<std::vector<float>> track (2, noise (length, 0.3f, 5));
    return h.run (track, { noise (length, 0.4f, 9) });
}

void prepareAgain (ProcessorHarness& h, Setting setting)
{
    h.processor.setRateAndBufferSizeDetails (setting.rate, setting.block);
    h.processor.prepareToPlay (setting.rate, setting.block);
    h.sampleRate = setting.rate;
    h.blockSize = setting.block;
}

// Plays at 48 kHz, is prepared again at `second` and plays again; `meanwhile` runs between.
std::vector<std::vector<float>> playPreparedAgain (int character, Setting second, const std::function<void()>& meanwhile)
{
    ProcessorHarness h (2, 2, 48000.0, 512);
    choose (h, character);
    play (h);
    meanwhile();
    prepareAgain (h, second);
    return play (h);
}
} // namespace

TEST (PrepareAgain, SharedResponsesLeaveEachInstanceAsItWouldBeAlone)
{
    for (const Setting second : { Setting { 44100.0, 256 }, Setting { 96000.0, 1024 } })
        for (const int character : { 0, 2, 5 })
        {
            const auto alone = playPreparedAgain (character, second, [] {});

            // Others come and go at other settings, one of them staying until the end.
            std::unique_ptr<ProcessorHarness> staying;
            const auto amongOthers = playPreparedAgain (character, second, [&] {
                for (const Setting other : { Setting { 88200.0, 128 }, second })
                {
                    ProcessorHarness passing (2, 2, other.rate, other.block);
                    choose (passing, character);
                    play (passing);
                }
                staying = std::make_unique<ProcessorHarness> (2, 2, 32000.0, 2048);
                choose (*staying, 5 - character);
            });

            ASSERT_EQ (amongOthers.size(), alone.size());
            for (size_t ch = 0; ch < alone.size(); ++ch)
                EXPECT_EQ (std::memcmp (amongOthers[ch].data(), alone[ch].data(), alone[ch].size() * sizeof (float)), 0)
                    << "character " << character << " prepared again at " << second.rate << " Hz, " << second.block << " samples, channel " << ch;
        }
}
