// The embedded room responses: the exact file layout the plug-in ships, and the sound
// each file must have (an early-reflection pattern of the right loudness, colour and width).

#include "reverb/ReverbMeasure.h"
#include "reverb/RoomResponses.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Expected facts about one embedded file: its name, frame count, byte size, and the peak and total
// energy its decoded samples must reach within tolerance.
struct RoomFile
{
    const char* name;
    int frames;
    size_t fileBytes;
    double peak;
    double energy;
};

// Indexed by size class, matching embeddedFiles() and decodeEmbedded(). Byte sizes follow from the
// layout: for room, 12 + (8 + 16) + (8 + 3360 × 6) + (8 + 5758) = 25970.
const RoomFile roomFiles[] = {
    { "room.wav", 3360, 25970, 0.16, 3.1 },
    { "chamber.wav", 4320, 31730, 0.20, 2.9 },
    { "hall.wav", 5760, 40370, 0.28, 2.9 },
};

// Even, so no pad byte follows the trailing chunk and its payload ends exactly at the file's end.
constexpr uint32_t trailingChunkBytes = 5758;

const uint8_t* bytesOf (const RoomResponses::Bytes& file) { return static_cast<const uint8_t*> (file.data); }

// Little-endian reads. The top byte is widened to unsigned first, so shifting it by 24 never moves
// a bit into an int's sign.
uint32_t u32 (const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t> (p[3]) << 24); }
uint32_t u16 (const uint8_t* p) { return p[0] | (p[1] << 8); }
// The four raw bytes of a chunk id, spaces kept, as in "fmt ".
std::string tag (const uint8_t* p) { return std::string (reinterpret_cast<const char*> (p), 4); }

struct Chunk
{
    std::string id;
    uint32_t size;
    size_t payload; // offset of the first payload byte
};

// Starts after the 12-byte RIFF/WAVE header and steps over each 8-byte chunk header plus its
// payload, rounded up to an even length. Stops once fewer than 8 bytes remain; chunk sizes are not
// checked against the file size here.
std::vector<Chunk> chunksOf (const RoomResponses::Bytes& file)
{
    std::vector<Chunk> chunks;
    const auto* bytes = bytesOf (file);
    for (size_t at = 12; at + 8 <= file.size;)
    {
        chunks.push_back ({ tag (bytes + at), u32 (bytes + at + 4), at + 8 });
        at += 8 + chunks.back().size + (chunks.back().size & 1u);
    }
    return chunks;
}

// The three little-endian bytes go into the top 24 bits of a 32-bit word, so the signed shift
// right by 8 sign-extends. Dividing by 2^23 maps into [-1, 1): bytes 00 00 80 give -8388608, which
// is -1.0.
double int24At (const uint8_t* p)
{
    const auto raw = static_cast<int32_t> ((static_cast<uint32_t> (p[0]) << 8) | (static_cast<uint32_t> (p[1]) << 16)
                                           | (static_cast<uint32_t> (p[2]) << 24));
    return (raw >> 8) / 8388608.0;
}

// What a listener and a meter would say about one response.
struct Measured
{
    double onsetMs = 0.0;    // first non-zero sample, either channel
    double earlyLevel = 0.0; // energy density over the first 3 ms, relative to the body
    double riseMs = 0.0;     // where a 2 ms window first reaches 80 % of the body's density
    double quietest10ms = 0.0, loudest10ms = 0.0; // 10 ms windows of the body, relative
    // The first two are per-millisecond densities of the last 10 to 5 ms and the last 5 ms; lastMs
    // is the final millisecond's energy over the body's per-millisecond density.
    double fadeFirstHalf = 0.0, fadeSecondHalf = 0.0, lastMs = 0.0; // relative densities
    // Largest magnitude of either channel in the final frame.
    double lastSample = 0.0;
    double above1k = 0.0, above4k = 0.0; // shares of the energy
    // Zero-lag normalised cross-correlation of left and right over the whole response.
    double correlation = 0.0;
    double leftShare = 0.0;
    double peak = 0.0;
    double energy = 0.0;
};

// Prints every measurement on one line, used as the trace message when a check fails.
std::ostream& operator<< (std::ostream& out, const Measured& m)
{
    return out << "onset " << m.onsetMs << " ms, early " << m.earlyLevel << ", rise " << m.riseMs << " ms, body 10 ms windows "
               << m.quietest10ms << ".." << m.loudest10ms << ", fade " << m.fadeFirstHalf << "/" << m.fadeSecondHalf << "/" << m.lastMs
               << ", >1k " << m.above1k << ", >4k " << m.above4k << ", correlation " << m.correlation << ", left share "
               << m.leftShare << ", peak " << m.peak << ", energy " << m.energy;
}

// Shares of the energy at or above each frequency, from one zero-padded FFT per channel.
std::pair<double, double> energyAbove (const juce::AudioBuffer<float>& x, double rate, double low, double high)
{
    constexpr int order = 13;
    // 8192 points, enough for the longest file at 5760 frames; any longer input would be
    // truncated. Each bin spans 48000 / 8192 ≈ 5.86 Hz.
    constexpr int size = 1 << order;
    juce::dsp::FFT fft (order);
    double total = 0.0, aboveLow = 0.0, aboveHigh = 0.0;
    for (int ch = 0; ch < x.getNumChannels(); ++ch)
    {
        // Twice the FFT size, because JUCE's real-only transform works in place and writes
        // interleaved real and imaginary parts.
        std::vector<float> data (2 * size, 0.0f);
        std::copy (x.getReadPointer (ch), x.getReadPointer (ch) + std::min (size, x.getNumSamples()), data.begin());
        fft.performRealOnlyForwardTransform (data.data(), true);
        for (int k = 0; k <= size / 2; ++k)
        {
            const auto re = static_cast<double> (data[static_cast<size_t> (2 * k)]);
            const auto im = static_cast<double> (data[static_cast<size_t> (2 * k + 1)]);
            // Bins between DC and Nyquist are doubled to count their mirrored negative
            // frequencies.
            const auto power = (re * re + im * im) * (k == 0 || k == size / 2 ? 1.0 : 2.0);
            const auto hz = k * rate / size;
            total += power;
            aboveLow += hz >= low ? power : 0.0;
            aboveHigh += hz >= high ? power : 0.0;
        }
    }
    return { aboveLow / total, aboveHigh / total };
}

Measured measure (const RoomResponse& r)
{
    const auto& x = r.buffer;
    const auto frames = x.getNumSamples();
    const auto perMs = r.sampleRate * 0.001;
    const auto lengthMs = frames / perMs;
    // Sums squared samples of both channels between two times in ms, rounded to the nearest sample
    // and clamped to the buffer.
    const auto energy = [&] (double fromMs, double toMs) {
        const auto from = std::max (0, static_cast<int> (std::lround (fromMs * perMs)));
        const auto to = std::min (frames, static_cast<int> (std::lround (toMs * perMs)));
        double sum = 0.0;
        for (int ch = 0; ch < x.getNumChannels(); ++ch)
            for (int i = from; i < to; ++i)
                sum += static_cast<double> (x.getSample (ch, i)) * x.getSample (ch, i);
        return sum;
    };

    Measured m;
    for (int i = 0; i < frames && m.onsetMs == 0.0; ++i)
        if (x.getSample (0, i) != 0.0f || x.getSample (1, i) != 0.0f)
            m.onsetMs = i / perMs;

    // Energy per millisecond from 5 ms to 10 ms before the end: room's 3360 frames last 70 ms, so
    // the body is 5 to 60 ms, 55 ms long.
    const auto body = energy (5.0, lengthMs - 10.0) / (lengthMs - 15.0);
    m.earlyLevel = energy (0.0, 3.0) / 3.0 / body;
    // Slides a 2 ms window centred at t in 0.25 ms steps and keeps the first centre whose density
    // reaches 80 % of the body's.
    for (double t = 1.0; t < lengthMs && m.riseMs == 0.0; t += 0.25)
        if (energy (t - 1.0, t + 1.0) / 2.0 >= 0.8 * body)
            m.riseMs = t;
    m.quietest10ms = 1.0e9;
    // Whole 10 ms windows from 5 ms that end by the body's end: for room, 5–15 through 45–55,
    // leaving 55–60 unmeasured.
    for (double t = 5.0; t + 10.0 <= lengthMs - 10.0; t += 10.0)
    {
        const auto level = energy (t, t + 10.0) / 10.0 / body;
        m.quietest10ms = std::min (m.quietest10ms, level);
        m.loudest10ms = std::max (m.loudest10ms, level);
    }
    m.fadeFirstHalf = energy (lengthMs - 10.0, lengthMs - 5.0) / 5.0 / body;
    m.fadeSecondHalf = energy (lengthMs - 5.0, lengthMs) / 5.0 / body;
    // Not divided by a duration, since the window is one millisecond.
    m.lastMs = energy (lengthMs - 1.0, lengthMs) / body;
    m.lastSample = std::max (std::abs (x.getSample (0, frames - 1)), std::abs (x.getSample (1, frames - 1)));

    std::tie (m.above1k, m.above4k) = energyAbove (x, r.sampleRate, 1000.0, 4000.0);

    double ll = 0.0, rr = 0.0, lr = 0.0;
    for (int i = 0; i < frames; ++i)
    {
        const double l = x.getSample (0, i), rt = x.getSample (1, i);
        ll += l * l;
        rr += rt * rt;
        lr += l * rt;
    }
    m.correlation = lr / std::sqrt (ll * rr);
    m.leftShare = ll / (ll + rr);
    m.energy = ll + rr;
    m.peak = x.getMagnitude (0, frames);
    return m;
}
} // namespace

// Parses each embedded file by hand: the RIFF/WAVE header, exactly three chunks (fmt, data and a
// trailing one), and decoded samples equal to the raw 24-bit data. It then checks that JUCE's WAV
// reader takes nothing from the trailing chunk and that changing its payload leaves decoding
// unchanged.
TEST (RoomResponseFiles, LayoutIsPcm24Stereo48kWithOneSkippedTrailingChunk)
{
    const auto files = RoomResponses::embeddedFiles();
    const auto decoded = RoomResponses::decodeEmbedded();
    for (size_t sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        const auto& expected = roomFiles[sizeClass];
        const auto& file = files[sizeClass];
        SCOPED_TRACE (expected.name);
        ASSERT_EQ (file.size, expected.fileBytes);
        const auto* bytes = bytesOf (file);
        EXPECT_EQ (tag (bytes), "RIFF");
        // The RIFF size counts every byte after its own first 8.
        EXPECT_EQ (u32 (bytes + 4), file.size - 8);
        EXPECT_EQ (tag (bytes + 8), "WAVE");

        const auto chunks = chunksOf (file);
        ASSERT_EQ (chunks.size(), 3u);
        const auto& fmt = chunks[0];
        ASSERT_EQ (fmt.id, "fmt ");
        ASSERT_EQ (fmt.size, 16u);
        const auto* f = bytes + fmt.payload;
        EXPECT_EQ (u16 (f), 1u);          // integer PCM
        EXPECT_EQ (u16 (f + 2), 2u);      // channels
        EXPECT_EQ (u32 (f + 4), 48000u);  // frames per second
        // 48000 frames per second × 6 bytes per frame (two channels of 3 bytes).
        EXPECT_EQ (u32 (f + 8), 288000u); // bytes per second
        EXPECT_EQ (u16 (f + 12), 6u);     // block align
        EXPECT_EQ (u16 (f + 14), 24u);    // bits

        const auto& data = chunks[1];
        ASSERT_EQ (data.id, "data");
        EXPECT_EQ (data.size, static_cast<uint32_t> (expected.frames * 6));
        const auto& trailing = chunks[2];
        EXPECT_EQ (trailing.size, trailingChunkBytes);
        EXPECT_EQ (trailing.payload + trailing.size, file.size);

        // The decoded samples are exactly the data chunk's, nothing more.
        const auto& response = decoded[sizeClass];
        ASSERT_EQ (response.buffer.getNumChannels(), 2);
        ASSERT_EQ (response.buffer.getNumSamples(), expected.frames);
        EXPECT_EQ (response.sampleRate, 48000.0);
        for (int i = 0; i < expected.frames; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (response.buffer.getSample (ch, i), int24At (bytes + data.payload + static_cast<size_t> (i * 6 + ch * 3)), 1.0e-7)
                    << "frame " << i;

        // The reader skips the trailing chunk: it reads no metadata from it, and whatever
        // its payload holds changes nothing.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (file.data, file.size, false), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, expected.frames);
        EXPECT_EQ (reader->metadataValues.size(), 0);

        juce::MemoryBlock scribbled (file.data, file.size);
        // Fills only the trailing chunk's payload with one byte value; any sample or layout read
        // from it would make the decode below differ.
        std::memset (static_cast<uint8_t*> (scribbled.getData()) + trailing.payload, 0xa5, trailing.size);
        // Only the first of the three entries carries bytes, so only result 0 is compared.
        const auto again = RoomResponses::decode ({ RoomResponses::Bytes { scribbled.getData(), scribbled.getSize() }, {}, {} });
        EXPECT_TRUE (ReverbMeasure::identical (again[0].buffer, response.buffer));
    }
}

// Measures each decoded response and checks its onset and rise, even body and final fade, spectral
// balance, inter-channel correlation and balance, and peak and energy. The trace prints every
// measurement when a check fails.
TEST (RoomResponseFiles, EachIsAnEvenBroadbandPartlyCorrelatedEarlyReflectionPattern)
{
    const auto decoded = RoomResponses::decodeEmbedded();
    for (size_t sizeClass = 0; sizeClass < 3; ++sizeClass)
    {
        const auto& expected = roomFiles[sizeClass];
        const auto& response = decoded[sizeClass];
        ASSERT_TRUE (response.loaded) << expected.name;
        ASSERT_TRUE (response.usableForImpulseBuilder) << expected.name;
        const auto m = measure (response);
        SCOPED_TRACE (::testing::Message() << expected.name << ": " << m);

        // Starts with the first bounce, after a short gap, and builds up.
        EXPECT_GE (m.onsetMs, 1.2);
        // At 48 kHz, 1.2 to 1.5 ms is samples 57.6 to 72.
        EXPECT_LE (m.onsetMs, 1.5);
        EXPECT_LT (m.earlyLevel, 0.5);
        EXPECT_GE (m.riseMs, 3.0);
        EXPECT_LE (m.riseMs, 5.0);

        // Then roughly even, with no long tail: it fades to nothing over the last 10 ms.
        EXPECT_GT (m.quietest10ms, 0.6);
        EXPECT_LT (m.loudest10ms, 1.6);
        EXPECT_GT (m.fadeFirstHalf, 0.3);
        EXPECT_LT (m.fadeFirstHalf, 1.3);
        EXPECT_LT (m.fadeSecondHalf, 0.15);
        EXPECT_LT (m.lastMs, 0.01);
        EXPECT_LT (m.lastSample, 1.0e-4);

        // Broadband but not white: about half the energy above 1 kHz, a quarter above 4 kHz.
        EXPECT_NEAR (m.above1k, 0.5, 0.1);
        EXPECT_NEAR (m.above4k, 0.25, 0.07);

        // Two channels that share part of the pattern, equally loud.
        EXPECT_GE (m.correlation, 0.40);
        EXPECT_LE (m.correlation, 0.47);
        EXPECT_NEAR (m.leftShare, 0.5, 0.1);

        // Peak within 5 % and energy within 3 % of the table's figures.
        EXPECT_NEAR (m.peak, expected.peak, 0.05 * expected.peak);
        EXPECT_NEAR (m.energy, expected.energy, 0.03 * expected.energy);
    }
}
