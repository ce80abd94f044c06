/*
 * Builds a complete 24-bit PCM WAVE file in memory. encode24 computes every chunk size up front,
 * then writes the RIFF header, a 16-byte fmt chunk, the interleaved samples and a zero-filled JUNK
 * chunk, all through the LittleEndian writer appending to one byte vector. quantise24 exposes the
 * same rounding and clamping that is used when samples are written.
 */
#include "PcmWave.h"

#include <algorithm>
#include <cmath>

namespace PcmWave
{
namespace
{
constexpr double fullScale = 8388608.0; // 2^23
constexpr std::uint16_t integerPcm = 1;
constexpr std::uint16_t bytesPerSample = 3;

struct LittleEndian
{
    std::vector<std::uint8_t>& bytes;

    // Writes the low count bytes of value, least significant first. A negative 24-bit sample cast
    // to unsigned keeps its two's-complement low bytes, so -1 is written as ff ff ff.
    void put (std::uint32_t value, int count)
    {
        for (int i = 0; i < count; ++i)
            bytes.push_back (static_cast<std::uint8_t> ((value >> (8 * i)) & 0xffu));
    }
    void tag (const char (&id)[5])
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back (static_cast<std::uint8_t> (id[i]));
    }
    void u16 (std::uint32_t value) { put (value, 2); }
    void u32 (std::uint32_t value) { put (value, 4); }
};

std::int32_t toInt24 (double x)
{
    // Scales by 2^23, rounds, and clamps to the signed 24-bit range. So 1.0 becomes 8388607 rather
    // than 8388608, while -1.0 maps to -8388608.
    return static_cast<std::int32_t> (std::clamp (std::lround (x * fullScale), -8388608L, 8388607L));
}
} // namespace

double quantise24 (double x) { return toInt24 (x) / fullScale; }

std::vector<std::uint8_t> encode24 (const std::vector<std::vector<double>>& channels, int sampleRate, std::uint32_t junkBytes)
{
    const auto channelCount = static_cast<std::uint32_t> (channels.size());
    // The frame count comes from the first channel, and every other channel is read for that many
    // samples. With no channels, an empty data chunk is written.
    const auto frames = channels.empty() ? 0u : static_cast<std::uint32_t> (channels[0].size());
    const auto blockAlign = channelCount * bytesPerSample;
    const auto dataBytes = frames * blockAlign;
    // Chunks start on even offsets, so an odd size gains one pad byte: 5757 becomes 5758. The
    // declared chunk sizes stay unpadded.
    const auto pad = [] (std::uint32_t n) { return n + (n & 1u); };
    // Counts everything after the 8-byte RIFF header: the WAVE tag, the fmt header and body, and
    // both later chunks with their padding.
    const auto riffBytes = 4u + (8u + 16u) + (8u + pad (dataBytes)) + (8u + pad (junkBytes));

    std::vector<std::uint8_t> bytes;
    bytes.reserve (8u + riffBytes);
    LittleEndian out { bytes };
    out.tag ("RIFF");
    out.u32 (riffBytes);
    out.tag ("WAVE");

    out.tag ("fmt ");
    out.u32 (16);
    out.u16 (integerPcm);
    out.u16 (channelCount);
    out.u32 (static_cast<std::uint32_t> (sampleRate));
    out.u32 (static_cast<std::uint32_t> (sampleRate) * blockAlign);
    out.u16 (blockAlign);
    out.u16 (8u * bytesPerSample);

    out.tag ("data");
    out.u32 (dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const auto& channel : channels)
            out.put (static_cast<std::uint32_t> (toInt24 (channel[i])), bytesPerSample);
    // The pad byte follows the data without being counted in dataBytes, matching pad in riffBytes.
    if ((dataBytes & 1u) != 0)
        bytes.push_back (0);

    out.tag ("JUNK");
    out.u32 (junkBytes);
    bytes.resize (bytes.size() + pad (junkBytes), 0);
    return bytes;
}
} // namespace PcmWave
