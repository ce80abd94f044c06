// Decoding room responses from whatever bytes the resources hold: a damaged resource
// leaves only its own size class without a response, and a response the impulse builder
// cannot use (mono, another rate) is flagged as such.

#include "reverb/RoomResponses.h"
#include "support/AudioFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Wraps a block's pointer and size as Bytes without copying, so the block must outlive every view
// taken of it.
RoomResponses::Bytes view (const juce::MemoryBlock& block) { return { block.getData(), block.getSize() }; }

std::vector<std::vector<float>> ramp (int channels, int frames)
{
    std::vector<std::vector<float>> x (static_cast<size_t> (channels), std::vector<float> (static_cast<size_t> (frames)));
    for (size_t ch = 0; ch < x.size(); ++ch)
        for (size_t i = 0; i < x[ch].size(); ++i)
            x[ch][i] = 0.001f * static_cast<float> (i % 500) * (ch == 0 ? 1.0f : -0.5f);
    return x;
}

// A WAV header that claims a data chunk of almost 4 GB, followed by a few bytes.
juce::MemoryBlock headerClaimingGigabytes()
{
    auto bytes = wavBytes (ramp (2, 16), 48000.0, 16);
    auto* b = static_cast<uint8_t*> (bytes.getData());
    // Walks the RIFF chunks after the 12-byte RIFF/WAVE header, each an 8-byte id and size
    // followed by its body and a pad byte when the size is odd, so a 16-byte chunk at 12 moves the
    // walk to 36.
    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        if (std::memcmp (b + at, "data", 4) == 0)
        {
            // Only the data chunk's size field becomes 0xffffffff; its real samples stay behind
            // it.
            std::memset (b + at + 4, 0xff, 4);
            break;
        }
        uint32_t size = 0;
        std::memcpy (&size, b + at + 4, 4); // little-endian, as the machine
        at += 8 + size + (size & 1u);
    }
    return bytes;
}
} // namespace

TEST (RoomResponses, UnreadableBytesLeaveOnlyTheirSizeClassEmpty)
{
    juce::Random random (7);
    juce::MemoryBlock noise (4096);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = static_cast<char> (random.nextInt (256));
    // Sixteen bytes: a RIFF id claiming 16 more bytes, WAVE, and a fmt chunk id with no size or
    // body.
    const juce::MemoryBlock riffOnly ("RIFF\x10\0\0\0WAVEfmt ", 16);
    const auto huge = headerClaimingGigabytes();
    const auto good = wavBytes (ramp (2, 300), 48000.0, 24);

    struct Case
    {
        const char* what;
        RoomResponses::Bytes bytes;
    };
    const Case cases[] = {
        { "random bytes", view (noise) },
        { "a RIFF header and nothing else", view (riffOnly) },
        { "a header claiming 4 GB", view (huge) },
        { "no bytes", { good.getData(), 0 } },
        { "no data", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The damaged input sits between two good copies, so both neighbours must still decode to
        // 300 frames whatever slot 1 holds.
        const auto decoded = RoomResponses::decode ({ view (good), c.bytes, view (good) });
        EXPECT_FALSE (decoded[1].loaded);
        EXPECT_FALSE (decoded[1].usableForImpulseBuilder);
        EXPECT_EQ (decoded[1].buffer.getNumSamples(), 0);
        for (size_t sizeClass : { 0u, 2u })
        {
            EXPECT_TRUE (decoded[sizeClass].loaded);
            EXPECT_EQ (decoded[sizeClass].buffer.getNumSamples(), 300);
        }
    }
}

TEST (RoomResponses, OnlyStereoAt48kIsUsableForTheImpulseBuilder)
{
    struct Case
    {
        int channels;
        double rate;
        int frames;
        bool loaded, usable;
    };
    // Three channels and 48001 Hz still count as usable, while 47998 Hz does not, so the rate test
    // is not plain equality with 48000; zero frames is not loaded at all.
    const Case cases[] = {
        { 2, 48000.0, 300, true, true },   { 3, 48000.0, 300, true, true },  { 1, 48000.0, 300, true, false },
        { 2, 44100.0, 300, true, false },  { 2, 48001.0, 300, true, true },  { 2, 47998.0, 300, true, false },
        { 2, 96000.0, 300, true, false },  { 2, 48000.0, 1, true, true },    { 2, 48000.0, 0, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.channels << " channels, " << c.rate << " Hz, " << c.frames << " frames");
        const auto source = ramp (c.channels, c.frames);
        const auto file = wavBytes (source, c.rate, 24);
        const auto response = RoomResponses::decode ({ view (file), {}, {} })[0];
        EXPECT_EQ (response.loaded, c.loaded);
        EXPECT_EQ (response.usableForImpulseBuilder, c.usable);
        // The rate is reported as read even when the response is flagged unusable.
        EXPECT_EQ (response.sampleRate, c.rate);
        ASSERT_EQ (response.buffer.getNumChannels(), c.channels);
        // Asserted rather than expected so the sample loop below never reads past the buffer.
        ASSERT_EQ (response.buffer.getNumSamples(), c.frames);
        // Integer samples come back as floats with full scale at 1.
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_NEAR (response.buffer.getSample (ch, i), source[static_cast<size_t> (ch)][static_cast<size_t> (i)], 1.0e-6);
    }
}
