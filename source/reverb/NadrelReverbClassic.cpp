#include "reverb/NadrelReverbClassic.h"

#include "dsp/FlushTiny.h"
#include "dsp/Lanes.h"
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

#if NADREL_HAS_LANES
// The eight lines side by side, lines 0-3 in one vector register and 4-7 in the other: the
// phasors, the modulated cubic reads, the damping, the gains, the Hadamard mix and the
// writes back, each step the same arithmetic as for a single line, so the network sounds
// bit for bit as it does line by line. The lines are pushed together and share one write
// position; the filter and phasor states live in the engine between chunks.
struct NadrelReverbClassic::LineBank
{
    using Lanes = SimdLanes::Lanes;
    using LaneInts = SimdLanes::LaneInts;
    using Pair = std::array<Lanes, 2>;

    explicit LineBank (NadrelReverbClassic& engine) noexcept : mask (engine.lines[0].wrapMask()), write (engine.lines[0].writePosition())
    {
        for (size_t j = 0; j < numLines; ++j)
        {
            jassert (engine.lines[j].writePosition() == write && engine.lines[j].wrapMask() == mask);
            line[j] = engine.lines[j].samples();
            const auto r = j / 4, k = j % 4;
            cosine[r][k] = engine.phasors[j].cosine;
            sine[r][k] = engine.phasors[j].sine;
            stepCosine[r][k] = engine.phasors[j].stepCosine;
            stepSine[r][k] = engine.phasors[j].stepSine;
            ratio[r][k] = lineRatio[j];
            dampingG[r][k] = engine.damping[j].g;
            dampingS[r][k] = engine.damping[j].s;
            gains[r][k] = engine.lineGains[j];
        }
    }

    void storeInto (NadrelReverbClassic& engine) const noexcept
    {
        for (size_t j = 0; j < numLines; ++j)
        {
            const auto r = j / 4, k = j % 4;
            engine.phasors[j].cosine = cosine[r][k];
            engine.phasors[j].sine = sine[r][k];
            engine.damping[j].s = dampingS[r][k];
            engine.lines[j].setWritePosition (write);
        }
    }

    // QuadraturePhasor::advance for all eight.
    void advancePhasors() noexcept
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

    void step (float lineLength, float depth, float shareLeft, float shareRight, std::array<float, numLines>& raw) noexcept
    {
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

            Lanes y0, y1, y2, y3;
            for (int k = 0; k < SimdLanes::count; ++k)
            {
                const auto* samples = line[r * 4 + static_cast<size_t> (k)];
                const auto at = write - whole[k];
                y0[k] = samples[(at + 1) & mask];
                y1[k] = samples[at & mask];
                y2[k] = samples[(at - 1) & mask];
                y3[k] = samples[(at - 2) & mask];
            }
            const auto read = RingBuffer::catmullRom (y0, y1, y2, y3, fraction);
            for (int k = 0; k < SimdLanes::count; ++k)
                raw[r * 4 + static_cast<size_t> (k)] = read[k];

            // OnePole::lowpass, then the line's gain.
            const auto v = (read - dampingS[r]) * dampingG[r];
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
            const auto x = mixed[r] + share;
            const auto magnitude = __builtin_bit_cast (Lanes, __builtin_bit_cast (LaneInts, x) & 0x7fffffff);
            const auto flushed = SimdLanes::select (magnitude < 1.0e-30f, SimdLanes::broadcast (0.0f), x); // flushTiny
            for (int k = 0; k < SimdLanes::count; ++k)
                line[r * 4 + static_cast<size_t> (k)][write] = flushed[k];
        }
        write = (write + 1) & mask;
    }

    std::array<float*, numLines> line {};
    int mask = 0;
    int write = 0;
    Pair cosine {}, sine {}, stepCosine {}, stepSine {}, ratio {}, dampingG {}, dampingS {}, gains {};
};
#endif

void NadrelReverbClassic::setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& response, double responseSampleRate)
{
    core.early.setResponse (sizeClass, response, responseSampleRate);
}

void NadrelReverbClassic::prepare (double sampleRate, int blockSize)
{
    const auto networkLength = static_cast<int> (std::ceil (networkSeconds * sampleRate)) + 8;
    const auto allpassLength = static_cast<int> (std::ceil (allpassSeconds * sampleRate)) + 8;
    for (auto& line : lines)
        line.prepare (networkLength);
    for (auto& line : earlyDelay)
        line.prepare (networkLength);
    for (auto& line : leftAllpasses)
        line.prepare (allpassLength);
    for (auto& line : rightAllpasses)
        line.prepare (allpassLength);
    for (size_t i = 0; i < phasors.size(); ++i)
        phasors[i].setRate (modulationRateHz[i], sampleRate);

    core.prepare (sampleRate, blockSize);
    reset();
}

void NadrelReverbClassic::setParameters (int sizeClass, float size, float dampingHz) noexcept
{
    core.setParameters (sizeClass, size, dampingHz);
    updateCoefficients();
}

void NadrelReverbClassic::updateCoefficients() noexcept
{
    const auto& row = core.row();
    const auto& own = tuning[static_cast<size_t> (core.applied)];
    const auto z = core.smoothing.size;

    const auto decaySeconds = ReverbCharDetail::decayTime (row, z);
    const auto baseSeconds = own.baseLineMs / 1000.0f;
    const auto lengthScale = ReverbCharDetail::lengthScale (row, z);

    float storage = 0.0f; // mean over the lines of 1 / (1 − g²): how much energy the network holds
    for (size_t i = 0; i < lines.size(); ++i)
    {
        lineGains[i] = std::pow (10.0f, -3.0f * lineRatio[i] * baseSeconds * lengthScale / decaySeconds);
        storage += 1.0f / (1.0f - lineGains[i] * lineGains[i]);
    }
    storage /= static_cast<float> (numLines);

    const auto dampingCutoff = core.dampingHz * row.dampingScale;
    for (auto& f : damping)
        f.setCutoff (dampingCutoff, static_cast<float> (core.sampleRate));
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
    for (auto& line : lines)
        line.clear();
    for (auto& line : earlyDelay)
        line.clear();
    for (auto& line : leftAllpasses)
        line.clear();
    for (auto& line : rightAllpasses)
        line.clear();
    for (auto& f : damping)
        f.reset();
    for (size_t k = 0; k < phasors.size(); ++k)
        phasors[k].setPhase (static_cast<double> (k) * juce::MathConstants<double>::pi / 4.0);

    core.reset();
    updateCoefficients();
    core.smoothing.jumpGain();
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
    for (auto& f : damping)
        settled = f.settle() && settled;

    // The network lines share one write position: cleared together or not at all.
    if (! std::all_of (lines.begin(), lines.end(), [] (const RingBuffer& line) { return line.holdsOnlyTiny(); }))
        return false;
    for (auto& line : lines)
        line.clear();
    return settled;
}

void NadrelReverbClassic::advanceSilently (int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        core.smoothing.nextSize();
        core.smoothing.nextGain();
    }
#if NADREL_HAS_LANES
    if (networkPath == NetworkPath::sideBySide)
    {
        LineBank network (*this);
        for (int i = 0; i < numSamples; ++i)
            network.advancePhasors();
        network.storeInto (*this);
        return;
    }
#endif
    for (int i = 0; i < numSamples; ++i)
        for (auto& p : phasors)
            p.advance();
}

void NadrelReverbClassic::stepLineByLine (float lineLength, float depth, float shareLeft, float shareRight,
                                          std::array<float, numLines>& raw) noexcept
{
    std::array<float, numLines> feedback {};
    for (size_t j = 0; j < lines.size(); ++j)
    {
        phasors[j].advance();
        const auto delay = std::max (2.0f, (phasors[j].sine + 1.0f) * depth + lineRatio[j] * lineLength);
        raw[j] = lines[j].cubic (delay);
        feedback[j] = damping[j].lowpass (raw[j]) * lineGains[j];
    }

    hadamard (feedback);
    lines[0].push (flushTiny (feedback[0] + shareLeft));
    lines[1].push (flushTiny (feedback[1] + shareRight));
    lines[2].push (flushTiny (feedback[2] - shareLeft));
    lines[3].push (flushTiny (feedback[3] - shareRight));
    lines[4].push (flushTiny (feedback[4] + shareLeft));
    lines[5].push (flushTiny (feedback[5] + shareRight));
    lines[6].push (flushTiny (feedback[6] - shareLeft));
    lines[7].push (flushTiny (feedback[7] - shareRight));
}

NADREL_WIDE_BUILD void NadrelReverbClassic::processChunk (float* left, float* right, int n) noexcept
{
    const auto& row = core.row();
    const auto& own = tuning[static_cast<size_t> (core.applied)];
    const auto earlyGain = row.makeUpGain * row.earlyReflectionGain;
    const auto earlyDelaySamples = ReverbCharDetail::roundedSamples (row.earlyDelayMs, core.sampleRate);
    const auto depth = static_cast<float> (own.modulationDepthMs * core.sampleRate / 1000.0);
    const auto baseLength = static_cast<float> (own.baseLineMs * core.sampleRate / 1000.0);
    const auto coefficient = own.inputAllpassCoefficient;

    std::array<float, numLines> raw {};
#if NADREL_HAS_LANES
    const auto sideBySide = networkPath == NetworkPath::sideBySide;
    LineBank network (*this);
#endif

    for (int i = 0; i < n; ++i)
    {
        const auto z = core.smoothing.nextSize();

        earlyDelay[0].push (core.input.left (i));
        earlyDelay[1].push (core.input.right (i));
        auto diffusedLeft = earlyDelay[0].at (earlyDelaySamples);
        auto diffusedRight = earlyDelay[1].at (earlyDelaySamples);
        for (size_t k = 0; k < leftAllpasses.size(); ++k)
        {
            diffusedLeft = leftAllpasses[k].allpass (diffusedLeft, coefficient, leftAllpassLength[k]);
            diffusedRight = rightAllpasses[k].allpass (diffusedRight, coefficient, rightAllpassLength[k]);
        }

        const auto lineLength = baseLength * ReverbCharDetail::lengthScale (row, z);
        const auto shareLeft = inputShare * diffusedLeft;
        const auto shareRight = inputShare * diffusedRight;
#if NADREL_HAS_LANES
        if (sideBySide)
            network.step (lineLength, depth, shareLeft, shareRight, raw);
        else
#endif
            stepLineByLine (lineLength, depth, shareLeft, shareRight, raw);

        const auto gain = core.smoothing.nextGain();
        const auto earlyLeft = core.early.left (i);
        const auto earlyRight = core.early.right (i);
        ReverbEngineCore::write (left, right, i,
                                 earlyLeft * earlyGain + (raw[0] - raw[1] + raw[2] - raw[3] + raw[4] - raw[5] + raw[6] - raw[7]) * gain,
                                 earlyRight * earlyGain + (raw[0] + raw[1] - raw[2] - raw[3] + raw[4] + raw[5] - raw[6] - raw[7]) * gain);
    }
#if NADREL_HAS_LANES
    if (sideBySide)
        network.storeInto (*this);
#endif
}
