// Synthesis of the Nimbus impulse response: velvet noise split into octave bands, each band
// decaying at its own rate, faded in after the early delay and joined with the early part
// of the size class's room response.

#include "dsp/WideBuild.h"
#include "reverb/ReverbCharDetail.h"
#include "reverb/VelvetCharacter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace
{
constexpr double rate = VelvetCharacter::responseRate;

// drand48's generator, seeded directly, so a size class sounds the same on every machine
// and every time it is built.
struct Lcg48
{
    std::uint64_t state;

    void step() noexcept { state = (state * 25214903917ull + 11ull) & ((std::uint64_t { 1 } << 48) - 1); }
    double upperBitsAsUnit() const noexcept { return static_cast<double> ((state >> 16) & 0xffffffffull) / 4294967296.0; }
    bool bit46() const noexcept { return ((state >> 46) & 1u) != 0; }
};

// About 2500 impulses a second sound smooth as a tail; impulses of ±√19.2 at that density
// give the noise a mean power near 1.
constexpr double impulsesPerSecond = 2500.0;
constexpr double meanSpacing = rate / impulsesPerSecond;

// The impulses' signs (+1, −1, 0 between impulses): one byte a sample rather than eight.
const double impulseHeight = std::sqrt (meanSpacing);

std::vector<std::int8_t> velvetNoise (size_t length, std::uint64_t seed)
{
    std::vector<std::int8_t> v (length, 0);
    Lcg48 generator { seed };
    size_t position = 0;

    for (;;)
    {
        generator.step();
        const auto u = 1.0 - generator.upperBitsAsUnit();
        position += static_cast<size_t> (std::floor (-std::log (std::max (u, 1.0e-12)) * meanSpacing)) + 1;

        if (position >= length)
            break;

        generator.step();
        v[position] = generator.bit46() ? 1 : -1;
    }

    return v;
}

// Bilinear-transform sections in direct form II transposed, double precision.
struct FirstOrderSection
{
    double b0, b1, a1, z = 0.0;

    double process (double x) noexcept
    {
        const auto y = b0 * x + z;
        z = b1 * x - a1 * y;
        return y;
    }
};

struct SecondOrderSection
{
    double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

double warp (double hz) { return std::tan (juce::MathConstants<double>::pi * hz / rate); }

// Third-order Butterworth high-pass at lowHz, then third-order Butterworth low-pass at highHz,
// each as a first-order section and a second-order section with Q = 1; zero state when made.
struct ButterworthBand
{
    FirstOrderSection highPass1, lowPass1;
    SecondOrderSection highPass2, lowPass2;

    ButterworthBand (double lowHz, double highHz)
    {
        const auto kl = warp (lowHz);
        const auto gl = 1.0 / (kl * kl + kl + 1.0);
        highPass1 = { 1.0 / (kl + 1.0), -1.0 / (kl + 1.0), (kl - 1.0) / (kl + 1.0) };
        highPass2 = { gl, -2.0 * gl, gl, 2.0 * (kl * kl - 1.0) * gl, (kl * kl - kl + 1.0) * gl };

        const auto kh = warp (highHz);
        const auto gh = 1.0 / (kh * kh + kh + 1.0);
        lowPass1 = { kh / (kh + 1.0), kh / (kh + 1.0), (kh - 1.0) / (kh + 1.0) };
        lowPass2 = { kh * kh * gh, 2.0 * kh * kh * gh, kh * kh * gh, 2.0 * (kh * kh - 1.0) * gh, (kh * kh - kh + 1.0) * gh };
    }

    double process (double x) noexcept
    {
        return lowPass2.process (lowPass1.process (highPass2.process (highPass1.process (x))));
    }
};

// Four bands side by side, one per lane: the same sections with each band's coefficients,
// the same arithmetic lane by lane (no fused multiply-adds), so every band comes out bit for
// bit as through ButterworthBand. The bands' filters are long chains of dependent steps; four
// at once keep the processor busy while each waits on its own.
using Quad = double __attribute__ ((vector_size (32)));
constexpr size_t quadLanes = 4;

// The two section types, one band per lane; x becomes the section's output.
struct QuadFirstOrder
{
    Quad b0, b1, a1, z {};

    [[gnu::always_inline]] void process (Quad& x) noexcept
    {
        const auto y = b0 * x + z;
        z = b1 * x - a1 * y;
        x = y;
    }
};

struct QuadSecondOrder
{
    Quad b0, b1, b2, a1, a2, z1 {}, z2 {};

    [[gnu::always_inline]] void process (Quad& x) noexcept
    {
        const auto y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        x = y;
    }
};

struct QuadBand
{
    QuadFirstOrder highPass1 {}, lowPass1 {};
    QuadSecondOrder highPass2 {}, lowPass2 {};

    explicit QuadBand (const std::array<ButterworthBand, quadLanes>& bands)
    {
        const auto take = [] (auto& quad, const auto& section, size_t k) {
            quad.b0[k] = section.b0, quad.b1[k] = section.b1, quad.a1[k] = section.a1;
            if constexpr (std::is_same_v<std::decay_t<decltype (quad)>, QuadSecondOrder>)
                quad.b2[k] = section.b2, quad.a2[k] = section.a2;
        };
        for (size_t k = 0; k < quadLanes; ++k)
        {
            take (highPass1, bands[k].highPass1, k);
            take (highPass2, bands[k].highPass2, k);
            take (lowPass1, bands[k].lowPass1, k);
            take (lowPass2, bands[k].lowPass2, k);
        }
    }

    // In place: x becomes the band's output.
    [[gnu::always_inline]] void process (Quad& x) noexcept
    {
        highPass1.process (x);
        highPass2.process (x);
        lowPass1.process (x);
        lowPass2.process (x);
    }

    // The sections' memory, six quads.
    static constexpr size_t stateQuads = 6;
    [[gnu::always_inline]] void saveState (Quad* to) const noexcept
    {
        to[0] = highPass1.z, to[1] = highPass2.z1, to[2] = highPass2.z2, to[3] = lowPass1.z, to[4] = lowPass2.z1, to[5] = lowPass2.z2;
    }
    [[gnu::always_inline]] void loadState (const Quad* from) noexcept
    {
        highPass1.z = from[0], highPass2.z1 = from[1], highPass2.z2 = from[2], lowPass1.z = from[3], lowPass2.z1 = from[4], lowPass2.z2 = from[5];
    }
};

// Quads on a 32-byte boundary: the AVX2 build's loads and stores expect it (GCC aligns the type
// to 16 bytes only where AVX is off, so std::vector does too).
class QuadArray
{
public:
    explicit QuadArray (size_t count) : quads (static_cast<Quad*> (std::aligned_alloc (sizeof (Quad), std::max<size_t> (1, count) * sizeof (Quad))))
    {
        if (quads == nullptr)
            throw std::bad_alloc();
    }
    ~QuadArray() { std::free (quads); }
    QuadArray (const QuadArray&) = delete;
    QuadArray& operator= (const QuadArray&) = delete;

    Quad* data() noexcept { return quads; }

private:
    Quad* quads;
};

// One band of one channel's noise: a lane of the synthesis.
struct BandLane
{
    const std::int8_t* noise = nullptr;
    double* tail = nullptr; // its channel's tail over the current chunk; null: an idle lane
    ButterworthBand band { 1000.0, 2000.0 };
    double perSample = 1.0; // the band's decay per sample
};

using FourLanes = std::array<BandLane, quadLanes>;

// The response is made a chunk at a time, from the last chunk to the first (the order of the
// backward filters), so only a chunk of filtered noise and of the tails is held rather than
// the whole response. Each chunk's forward filtering is run again from the state kept at its
// start, so every value comes out as in one pass over the whole response.
constexpr size_t chunkLength = 4096;

size_t chunksOf (size_t count) noexcept { return (count + chunkLength - 1) / chunkLength; }

// What four lanes carry from chunk to chunk: the forward filters' state and the envelopes at
// every chunk's start, and the backward filters' state.
struct LaneTrack
{
    Quad* forwardStates; // QuadBand::stateQuads per chunk
    Quad* envelopes;     // one per chunk
    Quad* backwardState; // QuadBand::stateQuads
};

[[gnu::always_inline]] inline void laneInput (const FourLanes& lanes, size_t n, Quad& x) noexcept
{
    const double heights[3] { -impulseHeight, 0.0, impulseHeight };
    x = Quad { heights[lanes[0].noise[n] + 1], heights[lanes[1].noise[n] + 1], heights[lanes[2].noise[n] + 1], heights[lanes[3].noise[n] + 1] };
}

[[gnu::always_inline]] inline QuadBand bandOf (const FourLanes& lanes) noexcept
{
    return QuadBand ({ lanes[0].band, lanes[1].band, lanes[2].band, lanes[3].band });
}

[[gnu::always_inline]] inline void decayOf (const FourLanes& lanes, Quad& perSample) noexcept
{
    perSample = Quad { lanes[0].perSample, lanes[1].perSample, lanes[2].perSample, lanes[3].perSample };
}

// The forward pass over the whole response, keeping its state and the envelopes at every
// chunk's start; the backward filters start from rest.
[[gnu::always_inline]] inline void startLanesBody (const FourLanes& lanes, const LaneTrack& track, size_t count) noexcept
{
    auto forwards = bandOf (lanes);
    bandOf (lanes).saveState (track.backwardState);
    auto envelope = Quad { 1.0, 1.0, 1.0, 1.0 };
    Quad perSample;
    decayOf (lanes, perSample);
    for (size_t n = 0; n < count; ++n)
    {
        if (n % chunkLength == 0)
        {
            forwards.saveState (track.forwardStates + n / chunkLength * QuadBand::stateQuads);
            track.envelopes[n / chunkLength] = envelope;
        }
        Quad x;
        laneInput (lanes, n, x);
        forwards.process (x);
        envelope *= perSample;
    }
}

// One chunk of four lanes: each lane's noise through its band forwards and then backwards
// (bandpassZeroPhase), then faded by its decay and added into its channel's tail, lane after
// lane, so every tail sums its bands in band order as one band at a time would.
[[gnu::always_inline]] inline void chunkLanesBody (const FourLanes& lanes, const LaneTrack& track, Quad* filtered, size_t chunk,
                                                   size_t count) noexcept
{
    const auto start = chunk * chunkLength;
    const auto length = std::min (chunkLength, count - start);

    auto forwards = bandOf (lanes);
    forwards.loadState (track.forwardStates + chunk * QuadBand::stateQuads);
    for (size_t i = 0; i < length; ++i)
    {
        laneInput (lanes, start + i, filtered[i]);
        forwards.process (filtered[i]);
    }

    auto backwards = bandOf (lanes);
    backwards.loadState (track.backwardState);
    for (size_t i = length; i-- > 0;)
        backwards.process (filtered[i]);
    backwards.saveState (track.backwardState);

    auto envelope = track.envelopes[chunk];
    Quad perSample;
    decayOf (lanes, perSample);
    for (size_t i = 0; i < length; ++i)
    {
        const auto faded = filtered[i] * envelope;
        for (size_t k = 0; k < quadLanes; ++k)
            if (lanes[k].tail != nullptr)
                lanes[k].tail[i] += faded[k];
        envelope *= perSample;
    }
}

void startLanesBaseline (const FourLanes& lanes, const LaneTrack& track, size_t count) noexcept { startLanesBody (lanes, track, count); }

NADREL_WIDE_TARGET void startLanesWide (const FourLanes& lanes, const LaneTrack& track, size_t count) noexcept
{
    startLanesBody (lanes, track, count);
}

void chunkLanesBaseline (const FourLanes& lanes, const LaneTrack& track, Quad* filtered, size_t chunk, size_t count) noexcept
{
    chunkLanesBody (lanes, track, filtered, chunk, count);
}

NADREL_WIDE_TARGET void chunkLanesWide (const FourLanes& lanes, const LaneTrack& track, Quad* filtered, size_t chunk, size_t count) noexcept
{
    chunkLanesBody (lanes, track, filtered, chunk, count);
}
} // namespace

void VelvetCharacter::bandpassZeroPhase (std::vector<double>& x, double lowHz, double highHz)
{
    // Forwards then backwards: the phase shifts cancel, so every band keeps its impulses
    // where they are and the bands add up without smearing.
    ButterworthBand forwards (lowHz, highHz);

    for (auto& sample : x)
        sample = forwards.process (sample);

    ButterworthBand backwards (lowHz, highHz);

    for (auto it = x.rbegin(); it != x.rend(); ++it)
        *it = backwards.process (*it);
}

juce::AudioBuffer<float> VelvetCharacter::build (int sizeClass, float size, float dampingHz) const
{
    return synthesise ({ ReverbCharDetail::clampSizeClass (sizeClass), size, dampingHz }, false);
}

juce::AudioBuffer<float> VelvetCharacter::synthesise (const VelvetRequest& request, bool stopWhenThreadShouldExit) const
{
    static constexpr std::array<double, 9> bands { 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0 };
    static constexpr std::array<double, 3> tailGain { 0.094582, 0.042274, 0.025497 };

    // The two lowest bands ring a little longer than the table's time, as in a real room;
    // above, the damping frequency shortens the bands, down to a floor that keeps some air.
    constexpr int longLowBands = 2;
    constexpr double lowBandDecay = 1.1;
    constexpr double minimumDecay = 0.18;
    constexpr double highestBandEdgeHz = 22800.0;
    constexpr double onsetRampSeconds = 0.025;

    const auto sizeClass = ReverbCharDetail::clampSizeClass (request.sizeClass);
    const auto classIndex = static_cast<size_t> (sizeClass);
    const auto& row = ReverbCharDetail::row (sizeClass);
    const auto size = juce::jlimit (0.0f, 1.0f, request.size);

    const auto decaySeconds = static_cast<double> (ReverbCharDetail::decayTime (row, size))
                            * static_cast<double> (ReverbCharDetail::rtMulVelvet[classIndex]);
    const auto onsetSeconds = static_cast<double> (row.earlyDelayMs) / 1000.0;
    const auto length = static_cast<int> (std::floor ((1.6 * decaySeconds + onsetSeconds + 0.1) * rate));
    const auto count = static_cast<size_t> (length);
    const auto dampingHz = static_cast<double> (request.dampingHz) * static_cast<double> (row.dampingScale);

    juce::AudioBuffer<float> response (2, length);

    const auto seed = static_cast<std::uint64_t> (1000 + 10 * sizeClass);
    const std::array<std::vector<std::int8_t>, 2> noise { velvetNoise (count, seed), velvetNoise (count, seed | 1u) };
    std::array<std::vector<double>, 2> tails { std::vector<double> (chunkLength), std::vector<double> (chunkLength) };

    // Every band of both channels, four at a time in channel and band order.
    std::vector<BandLane> lanes;
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t band = 0; band < bands.size(); ++band)
        {
            const auto centre = bands[band];
            const auto ratio = centre / dampingHz;
            const auto relativeDecay = band < longLowBands ? lowBandDecay : std::max (minimumDecay, 1.0 / (1.8 * ratio * ratio + 1.0));
            lanes.push_back ({ noise[channel].data(), tails[channel].data(),
                               ButterworthBand (centre / std::sqrt (2.0), std::min (centre * std::sqrt (2.0), highestBandEdgeHz)),
                               std::exp (-std::log (1000.0) / (relativeDecay * decaySeconds * rate)) });
        }
    std::vector<FourLanes> quads ((lanes.size() + quadLanes - 1) / quadLanes);
    for (size_t k = 0; k < quads.size() * quadLanes; ++k)
        quads[k / quadLanes][k % quadLanes] = k < lanes.size() ? lanes[k] : BandLane { noise[0].data(), nullptr };

    const auto chunks = chunksOf (count);
    QuadArray filtered (chunkLength), forwardStates (quads.size() * chunks * QuadBand::stateQuads), envelopes (quads.size() * chunks),
        backwardStates (quads.size() * QuadBand::stateQuads);
    const auto trackOf = [&] (size_t quad) {
        return LaneTrack { forwardStates.data() + quad * chunks * QuadBand::stateQuads, envelopes.data() + quad * chunks,
                           backwardStates.data() + quad * QuadBand::stateQuads };
    };
    const auto wide = WideBuild::enabled();

    for (size_t quad = 0; quad < quads.size(); ++quad)
    {
        if (stopWhenThreadShouldExit && threadShouldExit())
            return {};
        (wide ? startLanesWide : startLanesBaseline) (quads[quad], trackOf (quad), count);
    }

    for (size_t chunk = chunks; chunk-- > 0;)
    {
        if (stopWhenThreadShouldExit && threadShouldExit())
            return {};

        for (auto& tail : tails)
            std::fill (tail.begin(), tail.end(), 0.0);
        for (size_t quad = 0; quad < quads.size(); ++quad)
            (wide ? chunkLanesWide : chunkLanesBaseline) (quads[quad], trackOf (quad), filtered.data(), chunk, count);

        const auto start = chunk * chunkLength;
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto& tail = tails[static_cast<size_t> (channel)];
            auto* out = response.getWritePointer (channel);
            for (size_t n = start; n < std::min (count, start + chunkLength); ++n)
            {
                const auto w = std::clamp ((static_cast<double> (n) / rate - onsetSeconds) / onsetRampSeconds, 0.0, 1.0);
                out[n] = static_cast<float> (tail[n - start] * w * w * tailGain[classIndex]);
            }
        }
    }

    const auto& room = rooms[classIndex];

    if (room.usable)
    {
        const auto earlyGain = row.earlyReflectionGain * row.makeUpGain;
        const auto earlyLength = std::min (room.buffer->getNumSamples(), length);

        for (int channel = 0; channel < 2; ++channel)
        {
            OnePole lowPass;
            lowPass.setCutoff (static_cast<float> (1.5 * dampingHz), static_cast<float> (rate));

            const auto* in = room.buffer->getReadPointer (channel);
            auto* out = response.getWritePointer (channel);

            for (int n = 0; n < earlyLength; ++n)
                out[n] += lowPass.lowpass (in[n] * earlyGain);
        }
    }

    return response;
}
