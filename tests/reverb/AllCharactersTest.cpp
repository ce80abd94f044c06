// The six characters as the host runs them, with the real room responses: every character
// and size class stays stable and finite, and the trims keep their loudness comparable.
#include "reverb/ReverbCharacters.h"
#include "reverb/ReverbMeasure.h"
#include "reverb/RoomResponses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

using namespace ReverbMeasure;

namespace
{
constexpr const char* names[] = { "Classic", "Cirrus", "Halo", "Cumulus", "Stratus", "Nimbus" };

std::unique_ptr<ReverbCharacters> hostFor (int character, int sizeClass, float size, float dampingHz = 6500.0f)
{
    auto host = std::make_unique<ReverbCharacters>();
    const auto rooms = RoomResponses::decodeEmbedded();
    for (int c = 0; c < 3; ++c)
        if (rooms[static_cast<size_t> (c)].loaded)
            host->setRoomResponse (c, rooms[static_cast<size_t> (c)].buffer, rooms[static_cast<size_t> (c)].sampleRate);
    host->handOff (character, sizeClass, size, dampingHz);
    host->prepare (rate, block);
    return host;
}

BlockProcess hostProcess (ReverbCharacters& host)
{
    return [&host] (float* l, float* r, int n) { host.processSubBlock (l, r, n); };
}

float db (double linear) { return static_cast<float> (20.0 * std::log10 (std::max (linear, 1.0e-30))); }
} // namespace

TEST (AllCharacters, TrimmedLevelsStayComparable)
{
    // Two seconds of noise, then the tail. "Steady" is the level once the room has filled
    // (the last half second of noise); "overall" includes the tail, where longer decays weigh in.
    const auto noiseLength = 2 * 48000;
    const auto input = noiseBurst (4 * 48000, noiseLength, 0.3f, 5);
    const auto inputDb = db (rms (input, 0, noiseLength));

    for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        float lowest = 1000.0f, highest = -1000.0f;
        std::cout << "size class " << sizeClass << " (steady / overall, dB re input):";
        for (int character = 0; character < 6; ++character)
        {
            auto host = hostFor (character, sizeClass, 0.45f);
            auto out = input;
            processInBlocks (out, hostProcess (*host));
            const auto steady = db (rms (out, noiseLength - 24000, noiseLength)) - inputDb;
            const auto overall = db (rms (out)) - inputDb;
            std::cout << " " << names[character] << " " << juce::String (steady, 1) << " / " << juce::String (overall, 1);
            lowest = std::min (lowest, steady);
            highest = std::max (highest, steady);
        }
        std::cout << " | steady spread " << juce::String (highest - lowest, 1) << " dB\n";

        // A missing or doubled trim moves a character by 5 to 15 dB and opens the spread far
        // beyond what the trimmed characters show.
        EXPECT_LT (highest - lowest, 12.0f) << "size class " << sizeClass;
    }
}

TEST (AllCharacters, FullScaleNoiseAtEverySizeStaysFiniteAndDiesAway)
{
    for (int character = 0; character < 6; ++character)
        for (int sizeClass = 0; sizeClass < 3; ++sizeClass)
            for (float size : { 0.0f, 1.0f })
            {
                // Three seconds of full-scale noise, then five of silence.
                auto buffer = noiseBurst (8 * 48000, 3 * 48000, 1.0f, static_cast<std::uint32_t> (character * 7 + sizeClass));
                auto host = hostFor (character, sizeClass, size);
                {
                    juce::ScopedNoDenormals noDenormals; // as the processor runs it
                    processInBlocks (buffer, hostProcess (*host));
                }

                float peak = 0.0f;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                    {
                        const auto v = buffer.getSample (ch, i);
                        ASSERT_TRUE (std::isfinite (v)) << names[character] << " class " << sizeClass << " size " << size;
                        ASSERT_FALSE (v != 0.0f && std::fpclassify (v) == FP_SUBNORMAL) << names[character];
                        peak = std::max (peak, std::abs (v));
                    }
                EXPECT_LT (peak, 16.0f) << names[character] << " class " << sizeClass << " size " << size;
                // Five seconds after the noise even the longest hall (4 s to −60 dB) is far down.
                const auto steadyDb = db (rms (buffer, 2 * 48000, 3 * 48000));
                const auto tailDb = db (rms (buffer, buffer.getNumSamples() - 4800));
                EXPECT_LT (tailDb, steadyDb - 50.0f) << names[character] << " class " << sizeClass << " size " << size << " rings on";
            }
}

TEST (AllCharacters, NimbusStaysSilentUntilTheResponseForItsSizeClassIsLoaded)
{
    auto host = hostFor (ReverbCharacters::nimbus, 0, 0.3f);
    const auto noiseBlock = noiseBurst (block, block, 0.3f, 9);

    // Switch to Hall: the Room response is loaded, Hall has to be built first.
    host->handOff (ReverbCharacters::nimbus, 2, 0.3f, 6500.0f);

    int silentBlocksAfterSwitch = 0;
    bool loaded = false;
    for (int b = 0; b < 2000 && ! loaded; ++b)
    {
        auto out = noiseBlock;
        host->handOff (ReverbCharacters::nimbus, 2, 0.3f, 6500.0f);
        const bool switchedBefore = host->currentSizeClass() == 2;
        host->processSubBlock (out.getWritePointer (0), out.getWritePointer (1), block);

        if (switchedBefore && host->nimbusEngine().loadedSizeClass() != 2)
        {
            ++silentBlocksAfterSwitch;
            ASSERT_EQ (host->fadeGain(), 0.0f);
            ASSERT_EQ (out.getMagnitude (0, block), 0.0f) << "sound from the old size class after the switch";
        }
        loaded = host->nimbusEngine().loadedSizeClass() == 2;
        juce::Thread::sleep (2); // give the builder thread room, as real time would
    }
    ASSERT_TRUE (loaded) << "the Hall response never arrived";
    EXPECT_GT (silentBlocksAfterSwitch, 0) << "the switch should have waited for the response";

    // Then it fades in over 20 ms.
    float previousFade = host->fadeGain();
    for (int b = 0; b < 4; ++b)
    {
        auto out = noiseBlock;
        host->processSubBlock (out.getWritePointer (0), out.getWritePointer (1), block);
        EXPECT_GE (host->fadeGain(), previousFade);
        previousFade = host->fadeGain();
    }
    EXPECT_EQ (host->fadeGain(), 1.0f);
}
