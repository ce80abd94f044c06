#include "reverb/NadrelReverbClassic.h"

#include "dsp/FlushTiny.h"
#include "dsp/Lanes.h"
#include "dsp/Octets.h"
#include "dsp/WideBuild.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double networkSeconds = 0.12;
constexpr double allpassSeconds = 0.03;
constexpr float inputShare = 0.5f;

constexpr float unitary = 0.35355339f; // 1 / √8

// Sylvester-ordered 8 × 8 Hadamard product in three butterfly stages, scaled to stay unitary.
void hadamard (std::array<float, NadrelReverbClassic::numLines>& v) noexcept
{
    for (size_t half = 1; half < v.size(); half <<= 1)
        for (size_t start = 0; start < v.size(); start += 2 * half)
            for (size_t j = start; j < start + half; ++j)
            {
                const auto a = v[j];
                const auto b = v[j + half];
                v[j] = a + b;
                v[j + half] = a - b;
            }
    for (auto& x : v)
        x *= unitary;
}
} // namespace

void NadrelReverbClassic::Lines::prepare (int minimumLength)
{
    size = RingBuffer::nextPowerOfTwo (std::max (1, minimumLength));
    mask = size - 1;
    stride = (size + mirrored + 15) / 16 * 16; // each line starts on a cache line
    samples = AlignedFloats (static_cast<size_t> (numLines * stride));
    write = 0;
}

void NadrelReverbClassic::Lines::clear() noexcept
{
    samples.clear();
    write = 0;
}

bool NadrelReverbClassic::Lines::holdsOnlyTiny() const noexcept
{
    return std::all_of (samples.data(), samples.data() + samples.size(), [] (float x) { return isTiny (x); });
}

void NadrelReverbClassic::setRoomResponse (int sizeClass, SharedBuffer response, double responseSampleRate)
{
    core.early.setResponse (sizeClass, std::move (response), responseSampleRate);
}

void NadrelReverbClassic::prepare (double sampleRate, int blockSize)
{
    const auto networkLength = static_cast<int> (std::ceil (networkSeconds * sampleRate)) + 8;
    const auto allpassLength = static_cast<int> (std::ceil (allpassSeconds * sampleRate)) + 8;
    lines.prepare (networkLength);
    for (auto& line : earlyDelay)
        line.prepare (networkLength);
    for (auto& line : leftAllpasses)
        line.prepare (allpassLength);
    for (auto& line : rightAllpasses)
        line.prepare (allpassLength);
    for (size_t j = 0; j < numLines; ++j)
    {
        QuadraturePhasor phasor;
        phasor.setRate (modulationRateHz[j], sampleRate);
        stepCosine[j / 4][j % 4] = phasor.stepCosine;
        stepSine[j / 4][j % 4] = phasor.stepSine;
        ratio[j / 4][j % 4] = lineRatio[j];
    }

    core.prepare (sampleRate, blockSize);
    reset();
}

void NadrelReverbClassic::setParameters (int sizeClass, float size, float dampingHz) noexcept
{
    core.setParameters (sizeClass, size, dampingHz);
    if (core.coefficientsStale())
        updateCoefficients();
}

void NadrelReverbClassic::updateCoefficients() noexcept
{
    core.noteCoefficients();
    const auto& row = core.row();
    const auto& own = tuning[static_cast<size_t> (core.applied)];
    const auto z = core.smoothing.size;

    const auto decaySeconds = ReverbCharDetail::decayTime (row, z);
    const auto baseSeconds = own.baseLineMs / 1000.0f;
    const auto lengthScale = ReverbCharDetail::lengthScale (row, z);

    float storage = 0.0f; // mean over the lines of 1 / (1 − g²): how much energy the network holds
    for (size_t i = 0; i < numLines; ++i)
    {
        const auto gain = std::pow (10.0f, -3.0f * lineRatio[i] * baseSeconds * lengthScale / decaySeconds);
        gains[i / 4][i % 4] = gain;
        storage += 1.0f / (1.0f - gain * gain);
    }
    storage /= static_cast<float> (numLines);

    const auto dampingCutoff = core.dampingHz * row.dampingScale;
    const auto g = OnePole::coefficient (dampingCutoff, static_cast<float> (core.sampleRate));
    dampingG = { SimdLanes::broadcast (g), SimdLanes::broadcast (g) };
    core.setFilters (dampingCutoff);

    for (size_t k = 0; k < leftAllpassLength.size(); ++k)
    {
        leftAllpassLength[k] = ReverbCharDetail::roundedSamples (own.inputAllpassMs[k], core.sampleRate);
        rightAllpassLength[k] = ReverbCharDetail::roundedSamples (own.inputAllpassMs[k] * rightAllpassStretch, core.sampleRate);
    }

    core.smoothing.gainTarget = row.makeUpGain * 0.35f / std::sqrt (storage);
}

void NadrelReverbClassic::reset() noexcept
{
    lines.clear();
    for (auto& line : earlyDelay)
        line.clear();
    for (auto& line : leftAllpasses)
        line.clear();
    for (auto& line : rightAllpasses)
        line.clear();
    dampingS = {};
    for (size_t j = 0; j < numLines; ++j)
    {
        QuadraturePhasor phasor;
        phasor.setPhase (static_cast<double> (j) * juce::MathConstants<double>::pi / 4.0);
        cosine[j / 4][j % 4] = phasor.cosine;
        sine[j / 4][j % 4] = phasor.sine;
    }

    core.reset();
    tuneChunks();
    updateCoefficients();
    core.smoothing.jumpGain();
}

// The size class (applied at a reset) and the rate (set at prepare, which resets) are all
// these depend on.
void NadrelReverbClassic::tuneChunks() noexcept
{
    const auto& row = core.row();
    const auto& own = tuning[static_cast<size_t> (core.applied)];
    chunkTuning.row = &row;
    chunkTuning.earlyGain = row.makeUpGain * row.earlyReflectionGain;
    chunkTuning.depth = static_cast<float> (own.modulationDepthMs * core.sampleRate / 1000.0);
    chunkTuning.baseLength = static_cast<float> (own.baseLineMs * core.sampleRate / 1000.0);
    chunkTuning.coefficient = own.inputAllpassCoefficient;
    chunkTuning.earlyDelaySamples = ReverbCharDetail::roundedSamples (row.earlyDelayMs, core.sampleRate);
}

void NadrelReverbClassic::process (float* left, float* right, int numSamples) noexcept
{
    core.processInChunks (left, right, numSamples, [this] (float* l, float* r, int n) { processChunk (l, r, n); });
}

bool NadrelReverbClassic::settle() noexcept
{
    bool settled = core.settle();
    for (auto& line : earlyDelay)
        settled = line.settle() && settled;
    for (auto* allpasses : { &leftAllpasses, &rightAllpasses })
        for (auto& line : *allpasses)
            settled = line.settle() && settled;
    for (auto& states : dampingS)
        for (int k = 0; k < SimdLanes::count; ++k)
        {
            auto state = states[k];
            settled = settleTiny (state) && settled;
            states[k] = state;
        }

    // The network lines share one write position: cleared together or not at all.
    if (! lines.holdsOnlyTiny())
        return false;
    lines.clear();
    return settled;
}

// QuadraturePhasor::advance for all eight.
void NadrelReverbClassic::advancePhasors() noexcept
{
    for (size_t r = 0; r < 2; ++r)
    {
        const auto c = cosine[r] * stepCosine[r] - sine[r] * stepSine[r];
        const auto s = cosine[r] * stepSine[r] + sine[r] * stepCosine[r];
        const auto renormalise = 1.5f - 0.5f * (c * c + s * s);
        cosine[r] = c * renormalise;
        sine[r] = s * renormalise;
    }
}

void NadrelReverbClassic::advanceSilently (int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        core.smoothing.nextSize();
        core.smoothing.nextGain();
        advancePhasors();
    }
}

// The eight lines side by side, lines 0-3 in one vector register and 4-7 in the other: the
// phasors, the modulated cubic reads, the damping, the gains, the Hadamard mix and the
// writes back, each step the same arithmetic as for a single line, so the network sounds
// bit for bit as it does line by line.
[[gnu::always_inline]] inline void NadrelReverbClassic::stepSideBySide (float lineLength, float depth, float shareLeft, float shareRight,
                                                                       Pair& raw) noexcept
{
    using LaneInts = SimdLanes::LaneInts;
    advancePhasors();
    Pair feedback;
    for (size_t r = 0; r < 2; ++r)
    {
        // The modulated delay, at least 2 samples, split into whole samples and fraction
        // (positive, so truncation is the floor).
        auto delay = (sine[r] + 1.0f) * depth + ratio[r] * lineLength;
        delay = SimdLanes::select (delay > 2.0f, delay, SimdLanes::broadcast (2.0f));
        const auto whole = __builtin_convertvector (delay, LaneInts);
        const auto fraction = delay - __builtin_convertvector (whole, Lanes);

        // Each line's four samples around the delay, oldest first, side by side in memory
        // (lines carry a copy of their start after their end); then one register per position.
        const auto start = (lines.write - whole - 2) & lines.mask;
        std::array<Lanes, 4> window;
        for (size_t k = 0; k < 4; ++k)
            __builtin_memcpy (&window[k], lines.line (r * 4 + k) + start[k], sizeof (Lanes));
        const auto low0 = __builtin_shufflevector (window[0], window[1], 0, 4, 1, 5);
        const auto low1 = __builtin_shufflevector (window[2], window[3], 0, 4, 1, 5);
        const auto high0 = __builtin_shufflevector (window[0], window[1], 2, 6, 3, 7);
        const auto high1 = __builtin_shufflevector (window[2], window[3], 2, 6, 3, 7);
        const auto y3 = __builtin_shufflevector (low0, low1, 0, 1, 4, 5);
        const auto y2 = __builtin_shufflevector (low0, low1, 2, 3, 6, 7);
        const auto y1 = __builtin_shufflevector (high0, high1, 0, 1, 4, 5);
        const auto y0 = __builtin_shufflevector (high0, high1, 2, 3, 6, 7);
        raw[r] = RingBuffer::catmullRom (y0, y1, y2, y3, fraction);

        // OnePole::lowpass, then the line's gain.
        const auto v = (raw[r] - dampingS[r]) * dampingG[r];
        const auto y = dampingS[r] + v;
        dampingS[r] = y + v;
        feedback[r] = y * gains[r];
    }

    // Hadamard butterflies: pairs, then pairs of pairs inside each register, then across.
    for (auto& x : feedback)
    {
        auto e = __builtin_shufflevector (x, x, 0, 0, 2, 2);
        auto o = __builtin_shufflevector (x, x, 1, 1, 3, 3);
        x = __builtin_shufflevector (e + o, e - o, 0, 5, 2, 7);
        e = __builtin_shufflevector (x, x, 0, 1, 0, 1);
        o = __builtin_shufflevector (x, x, 2, 3, 2, 3);
        x = __builtin_shufflevector (e + o, e - o, 0, 1, 6, 7);
    }
    const Pair mixed { (feedback[0] + feedback[1]) * unitary, (feedback[0] - feedback[1]) * unitary };

    // Lines 0, 1, 4, 5 take +left, +right, lines 2, 3, 6, 7 -left, -right (x + (-y) is x - y).
    const Lanes share { shareLeft, shareRight, -shareLeft, -shareRight };
    for (size_t r = 0; r < 2; ++r)
    {
        const auto flushed = flushTinyLanes (mixed[r] + share);
        for (int k = 0; k < SimdLanes::count; ++k)
            lines.push (r * 4 + static_cast<size_t> (k), flushed[k]);
    }
    lines.write = (lines.write + 1) & lines.mask;
}

// The AVX2 build's form of the side-by-side step: lines 0-7 in one register of eight floats
// (lines 0-3 in its lower half, 4-7 in its upper), every step the same arithmetic lane by lane
// (the shuffles within each half are those of the four-line registers), so it too sounds bit
// for bit as the network read line by line. The states live in these registers over a chunk.
// Registers of eight floats pass only between functions forced inline into the AVX2 build, so
// the warning that their calling convention differs without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

struct NadrelReverbClassic::Octets
{
    Octet cosine, sine, stepCosine, stepSine, ratio, dampingG, dampingS, gains;

    // Forced inline, as everything that takes or gives a register of eight: called from the
    // AVX2 build, a function built without AVX would pass it another way. A Pair (lines 0-3,
    // then 4-7) holds an Octet's floats in its order, so each moves in one load or store.
    static_assert (sizeof (Pair) == sizeof (Octet));
    [[gnu::always_inline]] static Octet join (const Pair& p) noexcept
    {
        Octet x;
        __builtin_memcpy (&x, &p, sizeof (x));
        return x;
    }
    [[gnu::always_inline]] static void split (const Octet& x, Pair& p) noexcept { __builtin_memcpy (&p, &x, sizeof (x)); }

    [[gnu::always_inline]] static Octets of (const NadrelReverbClassic& e) noexcept
    {
        return { join (e.cosine), join (e.sine), join (e.stepCosine), join (e.stepSine),
                 join (e.ratio),  join (e.dampingG), join (e.dampingS), join (e.gains) };
    }
    // The states a step moves.
    [[gnu::always_inline]] void keep (NadrelReverbClassic& e) const noexcept
    {
        split (cosine, e.cosine);
        split (sine, e.sine);
        split (dampingS, e.dampingS);
    }

    // A step's phasors (QuadraturePhasor::advance) and the delays they swing, split into whole
    // samples and fractions.
    [[gnu::always_inline]] void advance (float lineLength, float depth, OctetInts& whole, Octet& fraction) noexcept
    {
        const auto c = cosine * stepCosine - sine * stepSine;
        const auto s = cosine * stepSine + sine * stepCosine;
        const auto renormalise = 1.5f - 0.5f * (c * c + s * s);
        cosine = c * renormalise;
        sine = s * renormalise;

        auto delay = (sine + 1.0f) * depth + ratio * lineLength;
        const Octet two { 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f, 2.0f };
        const auto above = delay > 2.0f;
        delay = __builtin_bit_cast (Octet, (__builtin_bit_cast (OctetInts, delay) & above) | (__builtin_bit_cast (OctetInts, two) & ~above));
        whole = __builtin_convertvector (delay, OctetInts);
        fraction = delay - __builtin_convertvector (whole, Octet);
    }

    // The eight lines' cubic reads at the next write position: each line's four samples, oldest
    // first, side by side in memory (lines carry a copy of their start after their end), then
    // one register per position.
    [[gnu::always_inline]] static Octet read (const Lines& lines, const OctetInts& whole, const Octet& fraction) noexcept
    {
        const auto start = (lines.write - whole - 2) & lines.mask;
        std::array<Octet, 4> window;
        for (size_t k = 0; k < 4; ++k)
        {
            Lanes low, high;
            __builtin_memcpy (&low, lines.line (k) + start[k], sizeof (Lanes));
            __builtin_memcpy (&high, lines.line (k + 4) + start[k + 4], sizeof (Lanes));
            window[k] = __builtin_shufflevector (low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        const auto low0 = __builtin_shufflevector (window[0], window[1], 0, 8, 1, 9, 4, 12, 5, 13);
        const auto low1 = __builtin_shufflevector (window[2], window[3], 0, 8, 1, 9, 4, 12, 5, 13);
        const auto high0 = __builtin_shufflevector (window[0], window[1], 2, 10, 3, 11, 6, 14, 7, 15);
        const auto high1 = __builtin_shufflevector (window[2], window[3], 2, 10, 3, 11, 6, 14, 7, 15);
        const auto y3 = __builtin_shufflevector (low0, low1, 0, 1, 8, 9, 4, 5, 12, 13);
        const auto y2 = __builtin_shufflevector (low0, low1, 2, 3, 10, 11, 6, 7, 14, 15);
        const auto y1 = __builtin_shufflevector (high0, high1, 0, 1, 8, 9, 4, 5, 12, 13);
        const auto y0 = __builtin_shufflevector (high0, high1, 2, 3, 10, 11, 6, 7, 14, 15);
        return RingBuffer::catmullRom (y0, y1, y2, y3, fraction);
    }

    // OnePole::lowpass of a step's reads, then the lines' gains.
    [[gnu::always_inline]] Octet damp (const Octet& read) noexcept
    {
        const auto v = (read - dampingS) * dampingG;
        const auto y = dampingS + v;
        dampingS = y + v;
        return y * gains;
    }

    // The Hadamard butterflies (pairs, pairs of pairs, then the halves), scaled.
    [[gnu::always_inline]] static Octet mix (Octet x) noexcept
    {
        auto e = __builtin_shufflevector (x, x, 0, 0, 2, 2, 4, 4, 6, 6);
        auto d = __builtin_shufflevector (x, x, 1, 1, 3, 3, 5, 5, 7, 7);
        x = __builtin_shufflevector (e + d, e - d, 0, 9, 2, 11, 4, 13, 6, 15);
        e = __builtin_shufflevector (x, x, 0, 1, 0, 1, 4, 5, 4, 5);
        d = __builtin_shufflevector (x, x, 2, 3, 2, 3, 6, 7, 6, 7);
        x = __builtin_shufflevector (e + d, e - d, 0, 1, 10, 11, 4, 5, 14, 15);
        const auto lower = __builtin_shufflevector (x, x, 0, 1, 2, 3, 0, 1, 2, 3);
        const auto upper = __builtin_shufflevector (x, x, 4, 5, 6, 7, 4, 5, 6, 7);
        return __builtin_shufflevector (lower + upper, lower - upper, 0, 1, 2, 3, 12, 13, 14, 15) * unitary;
    }

    // The mixed feedback plus the input's share (lines 0, 1, 4, 5 take +left, +right, lines 2,
    // 3, 6, 7 -left, -right; x + (-y) is x - y) into the lines, and on to the next position.
    [[gnu::always_inline]] static void write (Lines& lines, const Octet& mixed, float shareLeft, float shareRight) noexcept
    {
        const Octet share { shareLeft, shareRight, -shareLeft, -shareRight, shareLeft, shareRight, -shareLeft, -shareRight };
        const auto flushed = flushTinyOctet (mixed + share);
        const auto at = lines.write;
        for (size_t j = 0; j < numLines; ++j)
            lines.line (j)[at] = flushed[j];
        if (at < Lines::mirrored)
            for (size_t j = 0; j < numLines; ++j)
                lines.line (j)[lines.size + at] = flushed[j];
        lines.write = (at + 1) & lines.mask;
    }
};

[[gnu::always_inline]] inline void NadrelReverbClassic::stepOctets (Octets& o, float lineLength, float depth, float shareLeft, float shareRight,
                                                                   float* raw) noexcept
{
    OctetInts whole;
    Octet fraction;
    o.advance (lineLength, depth, whole, fraction);
    const auto read = Octets::read (lines, whole, fraction);
    __builtin_memcpy (raw, &read, sizeof (read));
    Octets::write (lines, Octets::mix (o.damp (read)), shareLeft, shareRight);
}

namespace
{
// The network's two outputs from one step's eight reads, in the order of the line-by-line reading.
[[gnu::always_inline]] inline float leftSum (const float* x) noexcept { return x[0] - x[1] + x[2] - x[3] + x[4] - x[5] + x[6] - x[7]; }
[[gnu::always_inline]] inline float rightSum (const float* x) noexcept { return x[0] + x[1] - x[2] - x[3] + x[4] + x[5] - x[6] - x[7]; }

// Whether every lane of a comparison's mask is set.
[[gnu::always_inline]] inline bool allSet (OctetInts mask) noexcept
{
    mask &= __builtin_shufflevector (mask, mask, 4, 5, 6, 7, 0, 1, 2, 3);
    mask &= __builtin_shufflevector (mask, mask, 2, 3, 0, 1, 6, 7, 4, 5);
    mask &= __builtin_shufflevector (mask, mask, 1, 0, 3, 2, 5, 4, 7, 6);
    return mask[0] != 0;
}
} // namespace

// Eight steps of the network. While no line's length moves by a whole sample over them, none is
// shorter than they are, and neither their reads nor their writes wrap around the lines' ends,
// every read comes from samples written before the eight steps: then each line's reads are
// taken over the eight steps in one register (four loads, one cubic), and its writes go out in
// one store, the steps turned into lines and back by transposing (the same arithmetic lane by
// lane; only the phasors and the damping run step by step). Otherwise the steps run one by one.
// sumLeft and sumRight take the network's outputs in the order of the line-by-line reading.
[[gnu::always_inline]] inline void NadrelReverbClassic::eightStepsOctets (Octets& o, const float* lineLength, float depth, const float* shareLeft,
                                                                         const float* shareRight, float* sumLeft, float* sumRight) noexcept
{
    constexpr size_t steps = 8;
    std::array<OctetInts, steps> whole;
    std::array<Octet, steps> fraction;
    for (size_t k = 0; k < steps; ++k)
        o.advance (lineLength[k], depth, whole[k], fraction[k]);

    auto holds = whole[0] > 8;
    for (size_t k = 1; k < steps; ++k)
        holds &= whole[k] == whole[0];
    const auto start = (lines.write - whole[0] - 2) & lines.mask;
    holds &= start <= lines.mask - 7;
    if (lines.write > lines.mask - 7 || ! allSet (holds))
    {
        for (size_t k = 0; k < steps; ++k)
        {
            const auto read = Octets::read (lines, whole[k], fraction[k]);
            std::array<float, numLines> raw;
            __builtin_memcpy (raw.data(), &read, sizeof (read));
            sumLeft[k] = leftSum (raw.data());
            sumRight[k] = rightSum (raw.data());
            Octets::write (lines, Octets::mix (o.damp (read)), shareLeft[k], shareRight[k]);
        }
        return;
    }

    // Line by line (lane k: step k): the reads, and the outputs from them.
    auto& t = fraction;
    transposeOctets (t);
    std::array<Octet, numLines> r;
    for (size_t j = 0; j < numLines; ++j)
    {
        const auto* window = lines.line (j) + start[j];
        Octet y0, y1, y2, y3;
        __builtin_memcpy (&y3, window, sizeof (Octet));
        __builtin_memcpy (&y2, window + 1, sizeof (Octet));
        __builtin_memcpy (&y1, window + 2, sizeof (Octet));
        __builtin_memcpy (&y0, window + 3, sizeof (Octet));
        r[j] = RingBuffer::catmullRom (y0, y1, y2, y3, t[j]);
    }
    const auto l = r[0] - r[1] + r[2] - r[3] + r[4] - r[5] + r[6] - r[7];
    const auto rr = r[0] + r[1] - r[2] - r[3] + r[4] + r[5] - r[6] - r[7];
    __builtin_memcpy (sumLeft, &l, sizeof (l));
    __builtin_memcpy (sumRight, &rr, sizeof (rr));

    // Step by step: the damping.
    transposeOctets (r);
    for (size_t k = 0; k < steps; ++k)
        r[k] = o.damp (r[k]);

    // Line by line again: the Hadamard butterflies (as in Octets::mix), the input's share and the writes.
    auto& x = r;
    transposeOctets (x);
    const auto butterfly = [&x] (size_t j, size_t half) {
        const auto a = x[j];
        const auto b = x[j + half];
        x[j] = a + b;
        x[j + half] = a - b;
    };
    butterfly (0, 1), butterfly (2, 1), butterfly (4, 1), butterfly (6, 1);
    butterfly (0, 2), butterfly (1, 2), butterfly (4, 2), butterfly (5, 2);
    butterfly (0, 4), butterfly (1, 4), butterfly (2, 4), butterfly (3, 4);
    Octet left, right;
    __builtin_memcpy (&left, shareLeft, sizeof (Octet));
    __builtin_memcpy (&right, shareRight, sizeof (Octet));
    const auto at = lines.write;
    const auto store = [this, at] (size_t j, const Octet& sum) {
        const auto flushed = flushTinyOctet (sum);
        auto* line = lines.line (j);
        __builtin_memcpy (line + at, &flushed, sizeof (flushed));
        if (at < Lines::mirrored)
            for (int k = at; k < Lines::mirrored; ++k)
                line[lines.size + k] = flushed[k - at];
    };
    store (0, x[0] * unitary + left);
    store (1, x[1] * unitary + right);
    store (2, x[2] * unitary - left);
    store (3, x[3] * unitary - right);
    store (4, x[4] * unitary + left);
    store (5, x[5] * unitary + right);
    store (6, x[6] * unitary - left);
    store (7, x[7] * unitary - right);
    lines.write = (at + static_cast<int> (steps)) & lines.mask;
}

// The plain reading of the network, one line after the other: the reference the side-by-side
// step is held to.
void NadrelReverbClassic::stepLineByLine (float lineLength, float depth, float shareLeft, float shareRight, Pair& raw) noexcept
{
    std::array<float, numLines> feedback {};
    for (size_t j = 0; j < numLines; ++j)
    {
        const auto r = j / 4;
        const auto k = static_cast<int> (j % 4);
        QuadraturePhasor phasor { cosine[r][k], sine[r][k], stepCosine[r][k], stepSine[r][k] };
        phasor.advance();
        cosine[r][k] = phasor.cosine;
        sine[r][k] = phasor.sine;

        const auto delay = RingBuffer::SplitDelay::of (std::max (2.0f, (phasor.sine + 1.0f) * depth + lineRatio[j] * lineLength));
        const auto read = RingBuffer::catmullRom (lines.at (j, delay.whole - 1), lines.at (j, delay.whole), lines.at (j, delay.whole + 1),
                                                  lines.at (j, delay.whole + 2), delay.fraction);
        raw[r][k] = read;
        OnePole damping { dampingG[r][k], dampingS[r][k] };
        feedback[j] = damping.lowpass (read) * gains[r][k];
        dampingS[r][k] = damping.s;
    }

    hadamard (feedback);
    const std::array<float, numLines> share { shareLeft, shareRight, -shareLeft, -shareRight, shareLeft, shareRight, -shareLeft, -shareRight };
    for (size_t j = 0; j < numLines; ++j)
        lines.push (j, flushTiny (feedback[j] + share[j]));
    lines.write = (lines.write + 1) & lines.mask;
}

// The input stage's share of the network's input for n samples of one channel: the early
// delay, then the four allpasses in series, each over all n samples before the next.
[[gnu::always_inline]] inline void NadrelReverbClassic::diffuse (const float* in, float* share, RingBuffer& early,
                                                                std::array<RingBuffer, 4>& allpasses, const std::array<int, 4>& lengths,
                                                                int n) noexcept
{
    const auto earlyDelaySamples = chunkTuning.earlyDelaySamples;
    const auto coefficient = chunkTuning.coefficient;
    early.push (in, n);
    early.recent (share, n, earlyDelaySamples);
    for (size_t k = 0; k < allpasses.size(); ++k)
        allpasses[k].allpass (share, n, coefficient, lengths[k]);
    for (int i = 0; i < n; ++i)
        share[i] *= inputShare;
}

// The same for one sample (each allpass's arithmetic as in its stretches).
[[gnu::always_inline]] inline float NadrelReverbClassic::diffuseSample (float in, RingBuffer& early, std::array<RingBuffer, 4>& allpasses,
                                                                       const std::array<int, 4>& lengths) noexcept
{
    const auto coefficient = chunkTuning.coefficient;
    early.push (in);
    auto share = early.at (chunkTuning.earlyDelaySamples);
    for (size_t k = 0; k < allpasses.size(); ++k)
        share = allpasses[k].allpass (share, coefficient, lengths[k]);
    return share * inputShare;
}

void NadrelReverbClassic::processChunk (float* left, float* right, int n) noexcept
{
    const auto wide = WideBuild::enabled();
    if (n < shortCall)
    {
        for (int i = 0; i < n; ++i)
            wide ? processSampleWide (left, right, i) : processSampleBaseline (left, right, i);
        return;
    }
    wide ? processChunkWide (left, right, n) : processChunkBaseline (left, right, n);
}

template <bool wide>
[[gnu::always_inline]] inline void NadrelReverbClassic::processChunkBody (float* left, float* right, int n) noexcept
{
    const auto& row = core.row();
    const auto earlyGain = chunkTuning.earlyGain;
    const auto depth = chunkTuning.depth;
    const auto baseLength = chunkTuning.baseLength;
    const auto sideBySide = networkPath == NetworkPath::sideBySide;
    const auto& input = core.input.output();
    [[maybe_unused]] Octets octets;
    if constexpr (wide)
        octets = Octets::of (*this);

    for (int begin = 0; begin < n; begin += piece)
    {
        const auto count = std::min (piece, n - begin);
        std::array<float, piece> shareLeft, shareRight;
        diffuse (input.getReadPointer (0, begin), shareLeft.data(), earlyDelay[0], leftAllpasses, leftAllpassLength, count);
        diffuse (input.getReadPointer (1, begin), shareRight.data(), earlyDelay[1], rightAllpasses, rightAllpassLength, count);

        if constexpr (wide)
            if (sideBySide)
            {
                // The glides (unless they rest: then every step would give the same value) and
                // the early reflections' filter, then the network eight steps at a time, then
                // the outputs.
                std::array<float, piece> lineLength, gain, earlyLeft, earlyRight, sumLeft, sumRight;
                if (core.smoothing.sizeAtRest())
                    std::fill (lineLength.begin(), lineLength.begin() + count, baseLength * ReverbCharDetail::lengthScale (row, core.smoothing.size));
                else
                    for (int j = 0; j < count; ++j)
                        lineLength[static_cast<size_t> (j)] = baseLength * ReverbCharDetail::lengthScale (row, core.smoothing.nextSize());
                if (core.smoothing.gainAtRest())
                    std::fill (gain.begin(), gain.begin() + count, core.smoothing.gain);
                else
                    for (int j = 0; j < count; ++j)
                        gain[static_cast<size_t> (j)] = core.smoothing.nextGain();
                core.early.lowpassed (begin, count, earlyGain, earlyLeft.data(), earlyRight.data());
                int j = 0;
                for (; j + 8 <= count; j += 8)
                    eightStepsOctets (octets, lineLength.data() + j, depth, shareLeft.data() + j, shareRight.data() + j, sumLeft.data() + j,
                                      sumRight.data() + j);
                for (; j < count; ++j)
                {
                    const auto at = static_cast<size_t> (j);
                    std::array<float, numLines> raw;
                    stepOctets (octets, lineLength[at], depth, shareLeft[at], shareRight[at], raw.data());
                    sumLeft[at] = leftSum (raw.data());
                    sumRight[at] = rightSum (raw.data());
                }
                for (j = 0; j < count; ++j)
                {
                    const auto at = static_cast<size_t> (j);
                    ReverbEngineCore::write (left, right, begin + j, earlyLeft[at] + sumLeft[at] * gain[at], earlyRight[at] + sumRight[at] * gain[at]);
                }
                continue;
            }

        for (int j = 0; j < count; ++j)
        {
            const auto i = begin + j;
            const auto z = core.smoothing.nextSize();
            const auto lineLength = baseLength * ReverbCharDetail::lengthScale (row, z);
            Pair raw;
            if (sideBySide)
                stepSideBySide (lineLength, depth, shareLeft[static_cast<size_t> (j)], shareRight[static_cast<size_t> (j)], raw);
            else
                stepLineByLine (lineLength, depth, shareLeft[static_cast<size_t> (j)], shareRight[static_cast<size_t> (j)], raw);

            const auto gain = core.smoothing.nextGain();
            const auto earlyLeft = core.early.left (i);
            const auto earlyRight = core.early.right (i);
            const auto& a = raw[0];
            const auto& b = raw[1];
            ReverbEngineCore::write (left, right, i, earlyLeft * earlyGain + (a[0] - a[1] + a[2] - a[3] + b[0] - b[1] + b[2] - b[3]) * gain,
                                     earlyRight * earlyGain + (a[0] + a[1] - a[2] - a[3] + b[0] + b[1] - b[2] - b[3]) * gain);
        }
    }

    if constexpr (wide)
        if (sideBySide)
            octets.keep (*this);
}

// One sample of a call of a few, through the input stage and the network: the pieces'
// arithmetic sample for sample, without their set-up. A function of its own per sample, so
// that it reads the states where they are instead of gathering every line's into registers
// for a loop that runs once or twice.
template <bool wide>
[[gnu::always_inline]] inline void NadrelReverbClassic::processSampleBody (float* left, float* right, int i) noexcept
{
    const auto tuned = chunkTuning; // not reloaded after every store of a sample
    const auto& input = core.input.output();
    const auto shareLeft = diffuseSample (input.getReadPointer (0)[i], earlyDelay[0], leftAllpasses, leftAllpassLength);
    const auto shareRight = diffuseSample (input.getReadPointer (1)[i], earlyDelay[1], rightAllpasses, rightAllpassLength);
    const auto lineLength = tuned.baseLength * ReverbCharDetail::lengthScale (*tuned.row, core.smoothing.nextSize());
    std::array<float, numLines> reads;
    const auto sideBySide = networkPath == NetworkPath::sideBySide;
    if constexpr (wide)
        if (sideBySide)
        {
            auto octets = Octets::of (*this);
            stepOctets (octets, lineLength, tuned.depth, shareLeft, shareRight, reads.data());
            octets.keep (*this);
        }
    if (! wide || ! sideBySide)
    {
        Pair raw;
        if (sideBySide)
            stepSideBySide (lineLength, tuned.depth, shareLeft, shareRight, raw);
        else
            stepLineByLine (lineLength, tuned.depth, shareLeft, shareRight, raw);
        __builtin_memcpy (reads.data(), raw.data(), sizeof (reads));
    }
    const auto gain = core.smoothing.nextGain();
    const auto earlyLeft = core.early.left (i) * tuned.earlyGain;
    const auto earlyRight = core.early.right (i) * tuned.earlyGain;
    ReverbEngineCore::write (left, right, i, earlyLeft + leftSum (reads.data()) * gain, earlyRight + rightSum (reads.data()) * gain);
}

void NadrelReverbClassic::processSampleBaseline (float* left, float* right, int i) noexcept { processSampleBody<false> (left, right, i); }

NADREL_WIDE_TARGET void NadrelReverbClassic::processSampleWide (float* left, float* right, int i) noexcept
{
    processSampleBody<true> (left, right, i);
}

void NadrelReverbClassic::processChunkBaseline (float* left, float* right, int n) noexcept { processChunkBody<false> (left, right, n); }

NADREL_WIDE_TARGET void NadrelReverbClassic::processChunkWide (float* left, float* right, int n) noexcept
{
    processChunkBody<true> (left, right, n);
}
