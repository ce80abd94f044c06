#include "engine/Carve.h"

#include "dsp/FlushTiny.h"
#include "dsp/Lanes.h"
#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
constexpr double lowestCentreHz = 120.0;
constexpr double highestCentreHz = 10000.0;
constexpr float analysisDamping = 0.4f; // Q 2.5: narrow enough to tell a voice's formants apart

// The band envelopes catch syllables within 3 ms and bridge short gaps with 80 ms.
constexpr float envelopeRiseSeconds = 0.003f;
constexpr float envelopeFallSeconds = 0.08f;

// Cuts are recomputed every 32 samples; the weights glide with 30 ms between updates so
// a cut never jumps when the strongest band changes.
constexpr float weightGlideSeconds = 0.03f;

constexpr float floorDb = -120.0f;
constexpr float deepestCutDb = -7.5f;
constexpr float weightRangeDb = 18.0f;
constexpr float quietestAnalysedDb = -90.0f;
constexpr float audibleCutDb = -0.01f;

constexpr double amountRampSeconds = 0.030;
} // namespace

void Carve::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const auto fs = static_cast<float> (sampleRate);

    for (size_t b = 0; b < numBands; ++b)
    {
        const auto position = static_cast<double> (b) / (numBands - 1);
        centres[b] = static_cast<float> (lowestCentreHz * std::pow (highestCentreHz / lowestCentreHz, position));
        warps[b] = StateVariableFilter::warp (centres[b], fs);

        StateVariableFilter bandpass;
        bandpass.setWarpedCoefficients (warps[b], analysisDamping);
        analysis.a1[b] = bandpass.a1;
        analysis.a2[b] = bandpass.a2;
        analysis.a3[b] = bandpass.a3;
    }
    analysis.rise = EnvelopeFollower::timeCoefficient (envelopeRiseSeconds, fs);
    analysis.fall = EnvelopeFollower::timeCoefficient (envelopeFallSeconds, fs);
    weightCoefficient = std::exp (-static_cast<float> (updateInterval) / (weightGlideSeconds * fs));
    amountSmoother.reset (sampleRate, amountRampSeconds);
    reset();
}

void Carve::reset() noexcept
{
    analysis.ic1.fill (0.0f);
    analysis.ic2.fill (0.0f);
    analysis.envelopes.fill (0.0f);
    flattenBells();
    weights.fill (0.0f);
    cuts.fill (0.0f);
    counter = 0;
    active = false;
}

void Carve::setBell (size_t band, float cutDb) noexcept
{
    StateVariableFilter bell;
    bell.setWarpedBell (warps[band], cutDb);
    bells.a1[band] = bell.a1;
    bells.a2[band] = bell.a2;
    bells.a3[band] = bell.a3;
    bells.m1[band] = bell.m1;
}

void Carve::clearBellStates() noexcept
{
    for (auto& state : bellStates)
    {
        state.ic1.fill (0.0f);
        state.ic2.fill (0.0f);
    }
}

void Carve::flattenBells() noexcept
{
    for (size_t b = 0; b < numBands; ++b)
        setBell (b, 0.0f);
    clearBellStates();
}

NADREL_WIDE_BUILD void Carve::analyse (float sidechain, float smoothedAmount) noexcept
{
    const auto amount = amountSmoother.getNextValue();

    auto& a = analysis;
    for (size_t b = 0; b < numBands; ++b)
    {
        const auto band = analysisDamping * StateVariableFilter::step (sidechain, a.a1[b], a.a2[b], a.a3[b], a.ic1[b], a.ic2[b]);
        a.envelopes[b] = EnvelopeFollower::follow (std::abs (band), a.envelopes[b], a.rise, a.fall);
    }

    if (counter >= updateInterval - 1)
    {
        update (smoothedAmount * amount);
        counter = 0;
    }
    else
    {
        ++counter;
    }
}

void Carve::update (float strength) noexcept
{
    // A sidechain below -90 dB in every band asks for no cut at all; once the weights have
    // glided all the way to 0 the bells are flat and inactive, and stay exactly so. (The
    // margin below -90 dB is far larger than any rounding of the levels.)
    const auto loudest = *std::max_element (analysis.envelopes.begin(), analysis.envelopes.end());
    if (loudest < 3.1e-5f && std::all_of (weights.begin(), weights.end(), [] (float w) { return w == 0.0f; }))
        return;

    Bands<float> levels {};
    auto strongest = floorDb;
    for (size_t b = 0; b < numBands; ++b)
    {
        levels[b] = LevelMath::gainToDb (analysis.envelopes[b], floorDb);
        strongest = juce::jmax (strongest, levels[b]);
    }

    const auto depthDb = deepestCutDb * juce::jmin (strength, 1.0f);
    bool cutting = false;
    for (size_t b = 0; b < numBands; ++b)
    {
        const auto target = strongest <= quietestAnalysedDb ? 0.0f
                                                            : juce::jlimit (0.0f, 1.0f, (levels[b] - strongest) / weightRangeDb + 1.0f);
        weights[b] = target + (weights[b] - target) * weightCoefficient;
        cuts[b] = weights[b] * depthDb;

        setBell (b, cuts[b]);

        cutting = cutting || cuts[b] < audibleCutDb;
    }

    // Leaving the bells idle with old states would replay them as a click when the carve
    // comes back.
    if (! cutting && active)
        clearBellStates();

    active = cutting;
}

bool Carve::settle() noexcept
{
    bool settled = ! active && ! amountSmoother.isSmoothing();
    settled = settleTiny (analysis.ic1) && settled;
    settled = settleTiny (analysis.ic2) && settled;
    settled = settleTiny (analysis.envelopes) && settled;
    const auto weightsSettled = settleTiny (weights);
    if (weightsSettled)
        cuts.fill (0.0f);
    return weightsSettled && settled;
}

void Carve::process (float* const* channels, int numChannelsToProcess, int n) noexcept
{
    if (! active || n <= 0)
        return;
    for (int begin = 0; begin < n; begin += longestRun)
    {
        std::array<float*, numChannels> run {};
        for (size_t ch = 0; ch < static_cast<size_t> (juce::jmin (numChannelsToProcess, numChannels)); ++ch)
            run[ch] = channels[ch] + begin;
        processChannels (run.data(), numChannelsToProcess, juce::jmin (longestRun, n - begin));
    }
}

// The sixteen bells are in series, so a sample through them is a chain of sixteen dependent
// filter steps and the processor waits on every one. Run as a pipeline instead, bell b takes
// sample t − b at step t: the sixteen filter steps of one pipeline step are independent and
// run four at a time in vector registers. Each bell still sees its own samples in order with
// the same arithmetic, so the result is exactly that of the plain chain.
#if NADREL_HAS_LANES
namespace
{
using SimdLanes::Lanes;
using LaneMask = SimdLanes::LaneInts;
constexpr size_t laneCount = SimdLanes::count;
} // namespace

NADREL_WIDE_BUILD void Carve::processChannels (float* const* channels, int numChannelsToProcess, int count) noexcept
{
    // Lane k of group g holds bell g + groups · k, so each bell's predecessor sits in the same
    // lane of the group before; only group 0 shifts its input across lanes (from group 3).
    static_assert (numBands == laneCount * laneCount);
    constexpr size_t groups = numBands / laneCount;
    constexpr int depth = numBands - 1; // steps from a sample entering bell 0 to leaving bell 15
    const auto n = juce::jlimit (0, longestRun, count);

    auto gather = [] (const Bands<float>& bands, size_t g) {
        return Lanes { bands[g], bands[g + groups], bands[g + 2 * groups], bands[g + 3 * groups] };
    };
    auto scatter = [] (Bands<float>& bands, size_t g, Lanes v) {
        for (size_t k = 0; k < laneCount; ++k)
            bands[g + groups * k] = v[k];
    };

    std::array<Lanes, groups> a1, a2, a3, m1;
    std::array<LaneMask, groups> band;
    for (size_t g = 0; g < groups; ++g)
    {
        a1[g] = gather (bells.a1, g);
        a2[g] = gather (bells.a2, g);
        a3[g] = gather (bells.a3, g);
        m1[g] = gather (bells.m1, g);
        for (size_t k = 0; k < laneCount; ++k)
            band[g][k] = static_cast<int> (g + groups * k);
    }

    // One pipeline per channel; the two run side by side, so the processor always has the
    // other channel's work to do while one waits on its filter chain.
    struct Pipeline
    {
        float* samples = nullptr;
        std::array<Lanes, groups> ic1 {}, ic2 {}, out {};
    };
    std::array<Pipeline, numChannels> pipes;
    const auto used = static_cast<size_t> (juce::jlimit (0, numChannels, numChannelsToProcess));
    for (size_t ch = 0; ch < used; ++ch)
    {
        pipes[ch].samples = channels[ch];
        for (size_t g = 0; g < groups; ++g)
        {
            pipes[ch].ic1[g] = gather (bellStates[ch].ic1, g);
            pipes[ch].ic2[g] = gather (bellStates[ch].ic2, g);
        }
    }

    auto step = [&] (Pipeline& p, int t, const std::array<LaneMask, groups>* busy) {
        // Each bell takes what the one below it gave at the previous step; bell 0 the next sample.
        const float next = t < n ? p.samples[t] : 0.0f;
        std::array<Lanes, groups> in;
        in[0] = __builtin_shufflevector (Lanes { next, next, next, next }, p.out[groups - 1], 0, 4, 5, 6);
        for (size_t g = 1; g < groups; ++g)
            in[g] = p.out[g - 1];

        for (size_t g = 0; g < groups; ++g)
        {
            const auto u = in[g];
            const auto ic1 = p.ic1[g];
            const auto ic2 = p.ic2[g];
            const auto q3 = u - ic2;
            const auto q1 = a1[g] * ic1 + a2[g] * q3;
            const auto q2 = ic2 + a2[g] * ic1 + a3[g] * q3;
            p.out[g] = u + m1[g] * q1;
            const auto next1 = 2.0f * q1 - ic1;
            const auto next2 = 2.0f * q2 - ic2;

            // While the pipeline fills and drains, bells without a sample keep their state.
            p.ic1[g] = busy != nullptr ? SimdLanes::select ((*busy)[g], next1, ic1) : next1;
            p.ic2[g] = busy != nullptr ? SimdLanes::select ((*busy)[g], next2, ic2) : next2;
        }

        if (t >= depth && t - depth < n)
            p.samples[t - depth] = p.out[groups - 1][laneCount - 1];
    };

    auto run = [&] (int from, int to, bool masked) {
        std::array<LaneMask, groups> busy;
        for (int t = from; t < to; ++t)
        {
            if (masked)
                for (size_t g = 0; g < groups; ++g)
                {
                    const auto sample = t - band[g];
                    busy[g] = (sample >= 0) & (sample < n);
                }
            for (size_t ch = 0; ch < used; ++ch)
                step (pipes[ch], t, masked ? &busy : nullptr);
        }
    };
    run (0, depth, true);
    run (depth, n, false);
    run (juce::jmax (depth, n), n + depth, true);

    for (size_t ch = 0; ch < used; ++ch)
        for (size_t g = 0; g < groups; ++g)
        {
            scatter (bellStates[ch].ic1, g, pipes[ch].ic1[g]);
            scatter (bellStates[ch].ic2, g, pipes[ch].ic2[g]);
        }
}
#else
void Carve::processChannels (float* const* channels, int numChannelsToProcess, int n) noexcept
{
    for (int ch = 0; ch < juce::jmin (numChannelsToProcess, numChannels); ++ch)
        for (int i = 0; i < n; ++i)
            channels[ch][i] = process (ch, channels[ch][i]);
}
#endif
