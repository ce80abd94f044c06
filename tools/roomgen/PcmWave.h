#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Writes a RIFF WAVE file in memory: 24-bit integer PCM, one "fmt " chunk of 16 bytes, the
// "data" chunk, then a "JUNK" chunk of the given size. Readers skip JUNK by definition; it
// pads each file to the fixed size the plug-in's resource table lists.
namespace PcmWave
{
std::vector<std::uint8_t> encode24 (const std::vector<std::vector<double>>& channels, int sampleRate, std::uint32_t junkBytes);

// The value a reader gets back for x once it is stored as 24-bit PCM (full scale at 1).
double quantise24 (double x);
} // namespace PcmWave
