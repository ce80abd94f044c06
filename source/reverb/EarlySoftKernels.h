#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Short noise-like kernels (6 ms at 48 kHz) that the Halo engine convolves into its copies
// of the room responses, blurring the discrete reflections into a softer, denser onset.
// One kernel per size class and channel; the two channels differ so the onset stays wide.
// The table is generated at compile time from fixed seeds, so every build holds the same
// numbers: a few fixed opening taps, then decaying noise scaled to the kernel's energy.
namespace EarlySoftKernels
{
inline constexpr int length = 288;
using Kernel = std::array<float, length>;
using Table = std::array<std::array<Kernel, 2>, 3>;

namespace detail
{
inline constexpr int headLength = 4;

struct Recipe
{
    std::array<double, headLength> head; // opening taps
    bool hasHead;
    std::uint64_t seed;
    double energy; // sum of squares of the whole kernel
};

// By size class (Room, Chamber, Hall), then channel (left, right).
inline constexpr std::array<std::array<Recipe, 2>, 3> recipes { {
    { { { { 2.84226, -2.93506, -0.29667, 1.39072 }, true, 0x9e3779b97f4a7c15ull, 44.0 },
        { { 2.3898, -0.04668, 0.63184, -1.99272 }, true, 0xc2b2ae3d27d4eb4full, 39.0 } } },
    { { { { 1.15006, 0.3175, 1.74003, 0.84345 }, true, 0x165667b19e3779f9ull, 48.0 },
        { { 0.0, 0.0, 0.0, 0.0 }, false, 0xd6e8feb86659fd93ull, 52.0 } } },
    { { { { 2.33165, 0.45416, 1.51522, 1.27945 }, true, 0xa0761d6478bd642full, 57.0 },
        { { 0.0, 0.0, 0.0, 0.0 }, false, 0xe7037ed1a0b428dbull, 50.0 } } },
} };

// Noise envelope: exp (−1 / 96) per tap, a time constant of 2 ms at 48 kHz.
inline constexpr double envelopeStep = 0.98963237;

// splitmix64: a tiny, well-mixed generator that works in a constant expression.
constexpr std::uint64_t nextRandom (std::uint64_t& state)
{
    state += 0x9e3779b97f4a7c15ull;
    auto z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Roughly Gaussian: the sum of four uniform values in [−1, 1), centred.
constexpr double nextNoise (std::uint64_t& state)
{
    double sum = 0.0;
    for (int i = 0; i < 4; ++i)
        sum += static_cast<double> (nextRandom (state) >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    return sum * 0.8660254037844386; // unit variance: four uniforms of variance 1/3
}

constexpr double squareRoot (double x)
{
    if (x <= 0.0)
        return 0.0;
    double r = x > 1.0 ? x : 1.0;
    for (int i = 0; i < 64; ++i)
        r = 0.5 * (r + x / r);
    return r;
}

constexpr Kernel makeKernel (const Recipe& recipe)
{
    std::array<double, length> taps {};
    auto state = recipe.seed;
    double headEnergy = 0.0;
    double tailEnergy = 0.0;
    double envelope = 1.0;
    for (int k = 0; k < length; ++k)
    {
        const auto index = static_cast<std::size_t> (k);
        const auto noise = nextNoise (state) * envelope;
        envelope *= envelopeStep;
        if (recipe.hasHead && k < headLength)
        {
            taps[index] = recipe.head[index];
            headEnergy += taps[index] * taps[index];
        }
        else
        {
            taps[index] = noise;
            tailEnergy += noise * noise;
        }
    }

    const auto scale = squareRoot ((recipe.energy - headEnergy) / tailEnergy);
    Kernel kernel {};
    for (int k = 0; k < length; ++k)
    {
        const auto index = static_cast<std::size_t> (k);
        const bool isHead = recipe.hasHead && k < headLength;
        kernel[index] = static_cast<float> (isHead ? taps[index] : taps[index] * scale);
    }
    return kernel;
}

constexpr Table makeTable()
{
    Table table {};
    for (std::size_t sizeClass = 0; sizeClass < 3; ++sizeClass)
        for (std::size_t channel = 0; channel < 2; ++channel)
            table[sizeClass][channel] = makeKernel (recipes[sizeClass][channel]);
    return table;
}
} // namespace detail

inline constexpr Table data = detail::makeTable();
} // namespace EarlySoftKernels
