#include "EarlyReflections.h"

#include <algorithm>
#include <cmath>

namespace EarlyReflections
{
namespace
{
constexpr double pi = 3.14159265358979323846;

// How the walls and the microphone pair colour every reflection. The wall filter is a
// specular part (kept bright) plus an absorbed part (a first-order low-pass); later
// reflections have met more walls and come back duller.
constexpr double brightnessMin = 0.0;
constexpr double brightnessMax = 0.10;
constexpr double wallCutoffLowHz = 200.0;
constexpr double wallCutoffHighHz = 3000.0;
constexpr double dullingOverPattern = 0.5; // cutoff falls by this fraction from start to end
constexpr double slapBrightness = 0.95;
constexpr double slapCutoffHz = 5000.0;

// The pair: level difference from direction (pan spread) and time difference from spacing.
constexpr double panSpread = 0.9;
constexpr double spacingDelayMs = 0.2;

constexpr double firstBounceGain = 0.8;
constexpr double reflectionGainMin = 0.6; // field reflections vary this much, with either sign
constexpr double reflectionGainMax = 1.0;
constexpr double arrivalJitter = 0.45; // of the mean spacing between arrivals
constexpr double kernelFloor = 1.0e-7; // absorbed part is cut where it is far below 24-bit resolution

// splitmix64: small, fast and the same on every platform, so the files never change by accident.
struct Random
{
    std::uint64_t state;

    std::uint64_t next() noexcept
    {
        state += 0x9e3779b97f4a7c15ull;
        auto z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    double uniform() noexcept { return static_cast<double> (next() >> 11) * 0x1.0p-53; }
    double between (double low, double high) noexcept { return low + (high - low) * uniform(); }
    double sign() noexcept { return (next() >> 63) != 0 ? 1.0 : -1.0; }
};

struct Reflection
{
    int frame;
    double gain;       // signed
    double azimuth;    // -1 ... +1
    double brightness; // share of the specular (unfiltered) part
    double cutoffHz;   // of the absorbed part
};

double msToFrames (double ms) { return ms * 0.001 * sampleRate; }

Stereo silence (int frames) { return { std::vector<double> (static_cast<size_t> (frames)), std::vector<double> (static_cast<size_t> (frames)) }; }

// The wall's response to one bounce: the specular part and the absorbed (low-passed) part,
// scaled to unit energy so the wall colours the reflection without making the field uneven.
std::vector<double> wallKernel (double brightness, double cutoffHz)
{
    const auto pole = std::exp (-2.0 * pi * cutoffHz / sampleRate);
    std::vector<double> kernel { brightness };
    auto absorbed = (1.0 - brightness) * (1.0 - pole);
    kernel[0] += absorbed;
    for (absorbed *= pole; absorbed > kernelFloor; absorbed *= pole)
        kernel.push_back (absorbed);

    double energy = 0.0;
    for (auto v : kernel)
        energy += v * v;
    for (auto& v : kernel)
        v /= std::sqrt (energy);
    return kernel;
}

// Adds one reflection as heard by both microphones: a constant-power level difference from
// its direction, and a time difference from the spacing between them.
void render (const Reflection& r, Stereo& out)
{
    const auto angle = 0.25 * pi * (1.0 + panSpread * r.azimuth);
    const double channelGain[2] = { std::sqrt (2.0) * std::cos (angle), std::sqrt (2.0) * std::sin (angle) };
    const auto spacing = static_cast<int> (std::lround (msToFrames (spacingDelayMs) * std::abs (r.azimuth)));
    // The microphone facing away from the reflection hears it later.
    const int channelDelay[2] = { r.azimuth > 0.0 ? spacing : 0, r.azimuth < 0.0 ? spacing : 0 };

    const auto kernel = wallKernel (r.brightness, r.cutoffHz);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        auto& x = out[ch];
        const auto start = static_cast<size_t> (r.frame + channelDelay[ch]);
        for (size_t i = 0; i < kernel.size() && start + i < x.size(); ++i)
            x[start + i] += r.gain * channelGain[ch] * kernel[i];
    }
}

// Sparse first bounces thickening into a dense field: the density grows with the square of
// the time since the direct sound, as the number of image sources does, until it is full.
// Arrivals sit on a jittered grid of that density rather than at random, so no stretch of
// the field comes out thin or crowded.
Stereo renderField (const Design& d, Random& random)
{
    auto out = silence (d.frames);
    const auto first = static_cast<int> (std::lround (msToFrames (d.onsetMs)));
    const auto denseFrom = msToFrames (d.denseFromMs);
    const auto fullRate = d.reflectionsPerMs / msToFrames (1.0);

    render ({ first, firstBounceGain, 0.0, brightnessMax, wallCutoffHighHz }, out);
    double expected = 0.0;
    double due = random.between (0.5 - arrivalJitter, 0.5 + arrivalJitter);
    for (auto n = first + 1; n < d.frames; ++n)
    {
        const auto growth = std::min (1.0, n / denseFrom);
        expected += fullRate * growth * growth;
        if (expected < due)
            continue;
        due = std::floor (due) + 1.0 + random.between (0.5 - arrivalJitter, 0.5 + arrivalJitter);
        const auto age = static_cast<double> (n) / d.frames;
        const auto cutoff = std::exp (random.between (std::log (wallCutoffLowHz), std::log (wallCutoffHighHz)))
                            * (1.0 - dullingOverPattern * age);
        render ({ n, random.sign() * random.between (reflectionGainMin, reflectionGainMax), random.between (-1.0, 1.0),
                  random.between (brightnessMin, brightnessMax), cutoff },
                out);
    }
    return out;
}

Stereo renderSlaps (const Design& d)
{
    auto out = silence (d.frames);
    for (const auto& slap : d.slaps)
        render ({ static_cast<int> (std::lround (msToFrames (slap.timeMs))), slap.gain, slap.azimuth, slapBrightness, slapCutoffHz }, out);
    return out;
}

// The pattern stops without a click: a half-cosine over the last fadeMs.
void applyFade (const Design& d, Stereo& x)
{
    const auto length = static_cast<int> (std::lround (msToFrames (d.fadeMs)));
    const auto start = d.frames - length;
    for (auto& channel : x)
        for (auto i = std::max (0, start); i < d.frames; ++i)
            channel[static_cast<size_t> (i)] *= 0.5 * (1.0 + std::cos (pi * (i - start + 1) / length));
}

Stereo mix (const Stereo& field, const Stereo& slaps, double slapLevel)
{
    auto out = field;
    for (size_t ch = 0; ch < 2; ++ch)
        for (size_t i = 0; i < out[ch].size(); ++i)
            out[ch][i] += slapLevel * slaps[ch][i];
    return out;
}

double energyOf (const Stereo& x)
{
    double sum = 0.0;
    for (const auto& channel : x)
        for (auto v : channel)
            sum += v * v;
    return sum;
}

double peakOf (const Stereo& x)
{
    double peak = 0.0;
    for (const auto& channel : x)
        for (auto v : channel)
            peak = std::max (peak, std::abs (v));
    return peak;
}

double correlationOf (const Stereo& x)
{
    double ll = 0.0, rr = 0.0, lr = 0.0;
    for (size_t i = 0; i < x[0].size(); ++i)
    {
        ll += x[0][i] * x[0][i];
        rr += x[1][i] * x[1][i];
        lr += x[0][i] * x[1][i];
    }
    return lr / std::sqrt (ll * rr);
}

// The argument in [low, high] at which a rising function reaches the wanted value.
template <typename Function>
double solveRising (Function&& f, double wanted, double low, double high)
{
    for (int step = 0; step < 80; ++step)
    {
        const auto mid = 0.5 * (low + high);
        (f (mid) < wanted ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

// Mid/side width: 0 is mono, 1 leaves the pair as the microphones heard it.
Stereo withWidth (const Stereo& x, double width)
{
    auto out = x;
    for (size_t i = 0; i < x[0].size(); ++i)
    {
        const auto mid = 0.5 * (x[0][i] + x[1][i]);
        const auto side = 0.5 * (x[0][i] - x[1][i]) * width;
        out[0][i] = mid + side;
        out[1][i] = mid - side;
    }
    return out;
}

// Width set for the design's channel correlation, level for its energy.
Stereo finish (const Stereo& x, const Design& d)
{
    auto out = withWidth (x, solveRising ([&] (double w) { return -correlationOf (withWidth (x, w)); }, -d.correlation, 0.0, 4.0));
    const auto scale = std::sqrt (d.energy / energyOf (out));
    for (auto& channel : out)
        for (auto& v : channel)
            v *= scale;
    return out;
}
} // namespace

Stereo synthesise (const Design& design)
{
    Random random { design.seed };
    auto field = renderField (design, random);
    auto slaps = renderSlaps (design);
    applyFade (design, field);
    applyFade (design, slaps);

    // The slaps set the peak: the level at which the finished pattern peaks where the
    // design says.
    const auto level = solveRising ([&] (double l) { return peakOf (finish (mix (field, slaps, l), design)); }, design.peak, 0.0, 64.0);
    return finish (mix (field, slaps, level), design);
}
} // namespace EarlyReflections
