#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Synthesises a stereo early-reflection pattern the way an early-reflection unit would:
// a few sparse first bounces that thicken into a dense field, every reflection with its own
// wall filtering and direction, heard by a pair of spaced microphones. No late tail: the
// pattern stops with a short fade.
namespace EarlyReflections
{
inline constexpr double sampleRate = 48000.0;

// A prominent wall bounce, placed by hand so the larger rooms get their audible slaps.
struct Slap
{
    double timeMs;
    double gain;    // relative to the other slaps
    double azimuth; // -1 hard left ... +1 hard right
};

struct Design
{
    int frames;
    double onsetMs;            // the first bounce (floor)
    double denseFromMs;        // the reflection density is full from here on
    double reflectionsPerMs;   // full density
    double fadeMs;             // closing fade at the end
    std::vector<Slap> slaps;
    double peak;               // largest sample magnitude of the finished pattern
    double energy;             // sum of squares over both channels
    double correlation;        // between the channels, at lag 0
    std::uint64_t seed;
};

using Stereo = std::array<std::vector<double>, 2>;

// The finished pattern: its stereo width set for the design's correlation, scaled to the
// design's energy, with the slaps as loud as they must be for the design's peak.
Stereo synthesise (const Design& design);
} // namespace EarlyReflections
