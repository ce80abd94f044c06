#include "engine/Carve.h"

#include "dsp/FlushTiny.h"
#include "dsp/Lanes.h"
#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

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
        const auto warp = StateVariableFilter::warp (centres[b], fs);
        warps[coefficientSlot (b)] = warp;

        StateVariableFilter bandpass;
        bandpass.setWarpedCoefficients (warp, analysisDamping);
        analysis.a1[coefficientSlot (b)] = bandpass.a1;
        analysis.a2[coefficientSlot (b)] = bandpass.a2;
        analysis.a3[coefficientSlot (b)] = bandpass.a3;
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
}

namespace
{
using Floats = SimdLanes::Lanes;

// The bells of the cuts given, four at a time (all in the bells' order, by coefficientSlot):
// a bell of cutDb at the band's centre with Q 3 (StateVariableFilter::setWarpedBell, the same
// arithmetic).
template <typename Bands, typename Bells>
[[gnu::always_inline]] inline void tuneBells (const Bands& warps, const Bands& cutsDb, Bells& bells) noexcept
{
    for (size_t b = 0; b < warps.size(); b += SimdLanes::count)
    {
        Floats g, cut;
        __builtin_memcpy (&g, warps.data() + b, sizeof (g));
        __builtin_memcpy (&cut, cutsDb.data() + b, sizeof (cut));
        // 10^(cut / 40) as e^(ln 10 · cut / 40), in double precision: within rounding of the
        // C library's powf (which misrounds a few values in 100,000).
        const auto A = LogExp::expScaled (cut / 40.0f, 2.302585092994045684);
        const auto k = 1.0f / (3.0f * A);
        const auto a1 = 1.0f / (1.0f + g * (g + k));
        const auto a2 = g * a1;
        const auto a3 = g * a2;
        const auto m1 = k * (A * A - 1.0f);
        __builtin_memcpy (bells.a1.data() + b, &a1, sizeof (a1));
        __builtin_memcpy (bells.a2.data() + b, &a2, sizeof (a2));
        __builtin_memcpy (bells.a3.data() + b, &a3, sizeof (a3));
        __builtin_memcpy (bells.m1.data() + b, &m1, sizeof (m1));
    }
}
} // namespace

void Carve::clearBellStates() noexcept
{
    bellStates.ic1.fill (0.0f);
    bellStates.ic2.fill (0.0f);
}

void Carve::flattenBells() noexcept
{
    numRuns = 1;
    runs[0] = {};
    tuneBells (warps, Bands<float> {}, runs[0].bells);
    clearBellStates();
}

// The cuts of the samples analysed become those in force; a stop they ask for clears the states.
// (With one run there is nothing to hand on: run 0 starts at 0 and never asks for a clear.)
void Carve::carveDone() noexcept
{
    if (numRuns == 1)
        return;
    for (int r = 1; r < numRuns; ++r)
        if (runs[static_cast<size_t> (r)].clearFirst)
            clearBellStates();
    if (numRuns > 1)
        runs[0].bells = latest();
    runs[0].start = 0;
    runs[0].clearFirst = false;
    numRuns = 1;
}

void Carve::analyse (const float* sidechain, const float* smoothedAmounts, int n) noexcept
{
    jassert (n <= longestSpan);
    carveDone();
    n = juce::jlimit (0, longestSpan, n);
    if (WideBuild::enabled())
        analyseWide (sidechain, smoothedAmounts, n);
    else
        analyseBaseline (sidechain, smoothedAmounts, n);
}

void Carve::analyse (float sidechain, float smoothedAmount) noexcept
{
    analyse (&sidechain, &smoothedAmount, 1);
    carveDone();
}

namespace
{
// Eight floats side by side (one AVX register, or two SSE2 registers).
using Eight = float __attribute__ ((vector_size (32)));
using EightInts = int __attribute__ ((vector_size (32)));

// f (std::integral_constant<size_t, b>) for each band b in turn.
template <typename F, size_t... bands>
[[gnu::always_inline]] inline void forEachBand (F&& f, std::index_sequence<bands...>) noexcept
{
    (f (std::integral_constant<size_t, bands> {}), ...);
}

template <typename F>
[[gnu::always_inline]] inline void forEachBand (F&& f) noexcept
{
    forEachBand (std::forward<F> (f), std::make_index_sequence<Carve::numBands> {});
}

[[gnu::always_inline]] inline bool allLanes (const EightInts& mask) noexcept
{
    const auto halves = __builtin_bit_cast (std::array<SimdLanes::LaneInts, 2>, mask);
    return SimdLanes::all (halves[0] & halves[1]);
}

[[gnu::always_inline]] inline bool anyLane (const EightInts& mask) noexcept
{
    const auto halves = __builtin_bit_cast (std::array<SimdLanes::LaneInts, 2>, mask);
    return SimdLanes::any (halves[0] | halves[1]);
}

// The largest of eight floats (none of them NaN).
[[gnu::always_inline]] inline float largest (const Eight& v) noexcept
{
    auto larger = [] (auto a, auto b) { return a < b ? b : a; };
    const auto four = larger (__builtin_shufflevector (v, v, 0, 1, 2, 3), __builtin_shufflevector (v, v, 4, 5, 6, 7));
    const auto two = larger (four, __builtin_shufflevector (four, four, 2, 3, 0, 1));
    return juce::jmax (two[0], two[1]);
}
} // namespace

// All sixteen bands side by side, their states held in registers over the samples.
template <int fixedLength, bool wide>
[[gnu::always_inline]] inline void Carve::analyseBody (const float* sidechain, const float* smoothedAmounts, int variableLength) noexcept
{
    const auto n = fixedLength > 0 ? fixedLength : variableLength;
    constexpr size_t halves = numBands / 8;
    auto& a = analysis;
    std::array<Eight, halves> a1, a2, a3, ic1, ic2, envelopes;
    // Both halves' loads and stores written out, so that the halves live in registers, not on the stack.
#pragma GCC unroll 2
    for (size_t h = 0; h < halves; ++h)
    {
        __builtin_memcpy (&a1[h], a.a1.data() + 8 * h, sizeof (Eight));
        __builtin_memcpy (&a2[h], a.a2.data() + 8 * h, sizeof (Eight));
        __builtin_memcpy (&a3[h], a.a3.data() + 8 * h, sizeof (Eight));
        __builtin_memcpy (&ic1[h], a.ic1.data() + 8 * h, sizeof (Eight));
        __builtin_memcpy (&ic2[h], a.ic2.data() + 8 * h, sizeof (Eight));
        __builtin_memcpy (&envelopes[h], a.envelopes.data() + 8 * h, sizeof (Eight));
    }
    const Eight rise = a.rise - Eight {}, fall = a.fall - Eight {};

    auto analyseSample = [&] (float x) {
        const auto u = x - Eight {};
        for (size_t h = 0; h < halves; ++h)
        {
            // StateVariableFilter::step and EnvelopeFollower::follow, lane by lane.
            const auto q3 = u - ic2[h];
            const auto q1 = a1[h] * ic1[h] + a2[h] * q3;
            const auto q2 = ic2[h] + a2[h] * ic1[h] + a3[h] * q3;
            ic1[h] = 2.0f * q1 - ic1[h];
            ic2[h] = 2.0f * q2 - ic2[h];
            const auto band = analysisDamping * q1;
            const auto r = __builtin_bit_cast (Eight, __builtin_bit_cast (EightInts, band) & 0x7fffffff);
            const auto c = r <= envelopes[h] ? fall : rise;
            envelopes[h] = r + (envelopes[h] - r) * c;
        }
    };

    auto updateAt = [&] (int i, float amount) {
        for (size_t h = 0; h < halves; ++h)
            __builtin_memcpy (a.envelopes.data() + 8 * h, &envelopes[h], sizeof (Eight));
        if constexpr (wide)
            updateWide (smoothedAmounts[i] * amount, i);
        else
            updateBaseline (smoothedAmounts[i] * amount, i);
        counter = 0;
    };

    if constexpr (fixedLength == 1)
    {
        const auto amount = amountSmoother.getNextValue();
        analyseSample (sidechain[0]);
        if (counter >= updateInterval - 1)
            updateAt (0, amount);
        else
            ++counter;
    }
    else
    {
        // The samples up to the next update in one loop; the amount only matters where the
        // cuts update, and while it is not gliding it is its target.
        for (int i = 0; i < n;)
        {
            const auto run = juce::jmin (n - i, updateInterval - counter);
            auto amount = amountSmoother.getTargetValue();
            if (amountSmoother.isSmoothing())
                for (int k = i; k < i + run; ++k)
                {
                    amount = amountSmoother.getNextValue();
                    analyseSample (sidechain[k]);
                }
            else
                for (int k = i; k < i + run; ++k)
                    analyseSample (sidechain[k]);
            i += run;

            if (counter + run == updateInterval)
                updateAt (i - 1, amount);
            else
                counter += run;
        }
    }

#pragma GCC unroll 2
    for (size_t h = 0; h < halves; ++h)
    {
        __builtin_memcpy (a.ic1.data() + 8 * h, &ic1[h], sizeof (Eight));
        __builtin_memcpy (a.ic2.data() + 8 * h, &ic2[h], sizeof (Eight));
        __builtin_memcpy (a.envelopes.data() + 8 * h, &envelopes[h], sizeof (Eight));
    }
}

void Carve::analyseBaseline (const float* sidechain, const float* smoothedAmounts, int n) noexcept
{
    if (n == 1)
        analyseBody<1, false> (sidechain, smoothedAmounts, n);
    else
        analyseBody<0, false> (sidechain, smoothedAmounts, n);
}

NADREL_WIDE_TARGET void Carve::analyseWide (const float* sidechain, const float* smoothedAmounts, int n) noexcept
{
    if (n == 1)
        analyseBody<1, true> (sidechain, smoothedAmounts, n);
    else
        analyseBody<0, true> (sidechain, smoothedAmounts, n);
}

// New cuts from the analysis, in force from `sample` of the samples being analysed. All sixteen
// bands side by side (in the bells' order, as the analysis keeps them).
[[gnu::always_inline]] inline void Carve::updateBody (float strength, int sample) noexcept
{
    constexpr size_t halves = numBands / 8;
    std::array<Eight, halves> envelopes, w;
    for (size_t h = 0; h < halves; ++h)
    {
        __builtin_memcpy (&envelopes[h], analysis.envelopes.data() + 8 * h, sizeof (Eight));
        __builtin_memcpy (&w[h], weights.data() + 8 * h, sizeof (Eight));
    }

    // A sidechain below -90 dB in every band asks for no cut at all; once the weights have
    // glided all the way to 0 the bells are flat and inactive, and stay exactly so. (The
    // margin below -90 dB is far larger than any rounding of the levels.)
    const auto quiet = (envelopes[0] < 3.1e-5f) & (envelopes[1] < 3.1e-5f) & (w[0] == 0.0f) & (w[1] == 0.0f);
    if (allLanes (quiet))
        return;

    Bands<float> levels {};
    LevelMath::convertAll (analysis.envelopes.data(), levels.data(), numBands, 1.0f,
                           [] (auto e) { return LevelMath::gainToDb (e, floorDb); });
    std::array<Eight, halves> level;
    for (size_t h = 0; h < halves; ++h)
        __builtin_memcpy (&level[h], levels.data() + 8 * h, sizeof (Eight));
    // The levels never lie below floorDb, and the largest is the same whatever the order.
    const auto strongest = largest (level[0] < level[1] ? level[1] : level[0]);

    const auto depthDb = deepestCutDb * juce::jmin (strength, 1.0f);
    EightInts cutting {};
    for (size_t h = 0; h < halves; ++h)
    {
        // juce::jlimit (0, 1, x) lane by lane.
        const auto x = (level[h] - strongest) / weightRangeDb + 1.0f;
        const auto limited = x < 0.0f ? Eight {} : (1.0f < x ? 1.0f - Eight {} : x);
        const auto target = strongest <= quietestAnalysedDb ? Eight {} : limited;
        w[h] = target + (w[h] - target) * weightCoefficient;
        const auto cut = w[h] * depthDb;
        cutting |= cut < audibleCutDb;
        __builtin_memcpy (weights.data() + 8 * h, &w[h], sizeof (Eight));
        __builtin_memcpy (cuts.data() + 8 * h, &cut, sizeof (Eight));
    }

    jassert (numRuns < maxRuns);
    const auto wasActive = latest().active;
    auto& run = runs[static_cast<size_t> (juce::jmin (numRuns, maxRuns - 1))];
    numRuns = juce::jmin (numRuns + 1, maxRuns);
    run.start = sample;
    run.clearFirst = wasActive && ! anyLane (cutting);
    tuneBells (warps, cuts, run.bells);
    run.bells.active = anyLane (cutting);
}

void Carve::updateBaseline (float strength, int sample) noexcept
{
    updateBody (strength, sample);
}

NADREL_WIDE_TARGET void Carve::updateWide (float strength, int sample) noexcept
{
    updateBody (strength, sample);
}

bool Carve::settle() noexcept
{
    bool settled = ! isActive() && ! amountSmoother.isSmoothing();
    settled = settleTiny (analysis.ic1) && settled;
    settled = settleTiny (analysis.ic2) && settled;
    settled = settleTiny (analysis.envelopes) && settled;
    const auto weightsSettled = settleTiny (weights);
    if (weightsSettled)
        cuts.fill (0.0f);
    return weightsSettled && settled;
}

[[gnu::always_inline]] inline float Carve::chain (const Bells& bells, size_t channel, float x) noexcept
{
    for (size_t b = 0; b < numBands; ++b)
    {
        const auto c = coefficientSlot (b), s = stateSlot (channel, b);
        x = x + bells.m1[c] * StateVariableFilter::step (x, bells.a1[c], bells.a2[c], bells.a3[c], bellStates.ic1[s], bellStates.ic2[s]);
    }
    return x;
}

float Carve::process (int channel, float x) noexcept
{
    const auto& bells = latest();
    if (! bells.active)
        return x;
    return chain (bells, static_cast<size_t> (channel), x);
}

void Carve::process (float* const* channels, int numChannelsToProcess, int n) noexcept
{
    if (numRuns == 1 && ! runs[0].bells.active) // nothing cut (the usual case without a voice)
        return;
    for (int r = 0; r < numRuns;)
    {
        const auto& run = runs[static_cast<size_t> (r)];
        if (run.clearFirst)
            clearBellStates();
        if (! run.bells.active)
        {
            ++r;
            continue;
        }

        // A stretch of runs that all cut is carved in one go.
        auto last = r;
        while (last + 1 < numRuns && runs[static_cast<size_t> (last + 1)].bells.active)
            ++last;
        const auto end = last + 1 < numRuns ? runs[static_cast<size_t> (last + 1)].start : n;
        if (end > run.start && numChannelsToProcess > 0)
        {
            if (WideBuild::enabled())
                carveStretchWide (channels, numChannelsToProcess, r, last, end);
            else
                carveStretchBaseline (channels, numChannelsToProcess, r, last, end);
        }
        r = last + 1;
    }
    carveDone();
}

// The sixteen bells are in series, so a sample through them is a chain of sixteen dependent
// filter steps and the processor waits on every one. Run as a pipeline instead, bell b takes
// sample t − b at step t: the filter steps of one pipeline step are independent and run side
// by side in vector registers, four groups of four bells of both channels. Each bell still sees
// its own samples in order with the same arithmetic, so the result is exactly that of the plain
// chain. New cuts reach the bells one step apart, as the first sample they belong to passes
// down the chain. Filling and draining the pipeline costs fifteen steps, so the few samples of
// a short stretch go down the plain chain instead.
[[gnu::always_inline]] inline void Carve::carveStretch (float* const* channels, int numChannelsToProcess, int firstRun, int lastRun, int end) noexcept
{
    constexpr int shortestPipelined = 4;
    const auto begin = runs[static_cast<size_t> (firstRun)].start;
    const auto n = end - begin;
    const auto stereo = numChannelsToProcess > 1;

    if (n < shortestPipelined)
    {
        auto r = firstRun;
        for (int i = begin; i < end; ++i)
        {
            while (r < lastRun && runs[static_cast<size_t> (r + 1)].start <= i)
                ++r;
            const auto& bells = runs[static_cast<size_t> (r)].bells;
            for (size_t ch = 0; ch < (stereo ? 2u : 1u); ++ch)
                channels[ch][i] = chain (bells, ch, channels[ch][i]);
        }
        return;
    }

    // Group g takes group g − 1's outputs of the step before, lane for lane; group 0 takes
    // group 3's one lane on (bell 4j − 1 sits one lane above bell 4j), the new sample coming
    // into lanes 3 and 7, and bell 15 leaves from lanes 0 and 4.
    constexpr size_t groups = 4;
    constexpr int depth = numBands - 1; // steps from a sample entering bell 0 to leaving bell 15
    static_assert (updateInterval >= numBands, "one set of new cuts reaches the last bell before the next sets out");

    // A mono track runs its channel through both halves (the second's results are dropped, and
    // written before the first's) and keeps the second half's states as they were.
    float* const left = channels[0] + begin;
    float* const right = stereo ? channels[1] + begin : left;

    std::array<Eight, groups> ic1, ic2, out {};
    for (size_t g = 0; g < groups; ++g)
    {
        __builtin_memcpy (&ic1[g], bellStates.ic1.data() + 8 * g, sizeof (Eight));
        __builtin_memcpy (&ic2[g], bellStates.ic2.data() + 8 * g, sizeof (Eight));
    }

    // The coefficients, the same in both halves: a1, a2, a3 and m1 of each group.
    std::array<std::array<Eight, groups>, 4> coefficientStore;
    {
        const auto& bells = runs[static_cast<size_t> (firstRun)].bells;
        const Bands<float>* const sources[] { &bells.a1, &bells.a2, &bells.a3, &bells.m1 };
        for (size_t c = 0; c < 4; ++c)
            for (size_t g = 0; g < groups; ++g)
            {
                Floats four;
                __builtin_memcpy (&four, sources[c]->data() + 4 * g, sizeof (four));
                coefficientStore[c][g] = __builtin_shufflevector (four, four, 0, 1, 2, 3, 0, 1, 2, 3);
            }
    }

    // The steps take their coefficients from memory, never held in registers: over a run of
    // straight steps, coefficients held in registers would push the states out instead. (The
    // compiler cannot see through the pointer, so it loads what the steps use where they use it.)
    auto* coefficientsAt = &coefficientStore;
    __asm__ ("" : "+r"(coefficientsAt));
    auto& coefficients = *coefficientsAt;

    // Which lanes hold the bells up to k (row k + 1; row 0 none, row 16 all), to tell which
    // bells have a sample while the pipeline fills and drains.
    struct BellsUpTo
    {
        alignas (32) int rows[numBands + 1][groups][8];
        constexpr BellsUpTo() : rows {}
        {
            for (int k = 0; k <= numBands; ++k)
                for (int g = 0; g < static_cast<int> (groups); ++g)
                    for (int lane = 0; lane < 8; ++lane)
                        rows[k][g][lane] = g + 4 * (3 - lane % 4) < k ? -1 : 0;
        }
    };
    static constexpr BellsUpTo bellsUpTo;

    auto step = [&] (int t, auto masked) {
        constexpr bool filling = decltype (masked)::value;
        float l = 0.0f, r = 0.0f;
        if (! filling || t < n)
        {
            l = left[t];
            r = right[t];
        }
        const Eight x { l, l, l, l, r, r, r, r };
        // Group 0's input first, then the others from the last group down, each taking the
        // output its group above has just finished with.
        const auto in0 = __builtin_shufflevector (out[3], x, 1, 2, 3, 11, 5, 6, 7, 15);
        for (size_t g = groups; g-- > 0;)
        {
            const auto u = g == 0 ? in0 : out[g - 1];
            const auto& a1 = coefficients[0][g];
            const auto& a2 = coefficients[1][g];
            const auto& a3 = coefficients[2][g];
            const auto& m1 = coefficients[3][g];
            const auto q3 = u - ic2[g];
            const auto q1 = a1 * ic1[g] + a2 * q3;
            const auto q2 = ic2[g] + a2 * ic1[g] + a3 * q3;
            out[g] = u + m1 * q1;
            const auto next1 = 2.0f * q1 - ic1[g];
            const auto next2 = 2.0f * q2 - ic2[g];
            if constexpr (filling)
            {
                // Bells without a sample keep their state: those that have had their first
                // (b ≤ t) and not yet their last (b > t − n).
                EightInts first, last;
                __builtin_memcpy (&first, bellsUpTo.rows[juce::jmin (t, numBands - 1) + 1][g], sizeof (first));
                __builtin_memcpy (&last, bellsUpTo.rows[juce::jmax (t - n, -1) + 1][g], sizeof (last));
                const auto busy = first & ~last;
                ic1[g] = busy ? next1 : ic1[g];
                ic2[g] = busy ? next2 : ic2[g];
            }
            else
            {
                ic1[g] = next1;
                ic2[g] = next2;
            }
        }
        if (! filling || t >= depth)
        {
            right[t - depth] = out[3][4];
            left[t - depth] = out[3][0];
        }
    };

    // Bell b takes the arriving cuts at step arrivalStep + b, in both halves.
    static constexpr EightInts lanesOf[4] {
        { 0, 0, 0, -1, 0, 0, 0, -1 },
        { 0, 0, -1, 0, 0, 0, -1, 0 },
        { 0, -1, 0, 0, 0, -1, 0, 0 },
        { -1, 0, 0, 0, -1, 0, 0, 0 },
    };
    auto arrive = [&] (const Bells& bells, size_t b) {
        const auto lanes = lanesOf[b / groups];
        const auto slot = coefficientSlot (b);
        const Bands<float>* const sources[] { &bells.a1, &bells.a2, &bells.a3, &bells.m1 };
        for (size_t c = 0; c < 4; ++c)
        {
            auto& v = coefficients[c][b % groups];
            v = lanes ? (*sources[c])[slot] - Eight {} : v; // x − 0 is x in every lane
        }
    };

    // Steps between events (the pipeline filled, draining, cuts setting out or all arrived)
    // run in loops of one kind.
    const auto total = n + depth;
    auto nextRun = firstRun + 1;
    int arriving = -1, arrivalStep = 0;
    for (int t = 0; t < total;)
    {
        if (arriving < 0 && nextRun <= lastRun && runs[static_cast<size_t> (nextRun)].start - begin == t)
        {
            arriving = nextRun++;
            arrivalStep = t;
        }
        const auto filling = t < depth || t >= n;
        auto stop = t < depth ? depth : (t < n ? n : total);
        if (arriving >= 0)
            stop = juce::jmin (stop, arrivalStep + numBands);
        else if (nextRun <= lastRun)
            stop = juce::jmin (stop, runs[static_cast<size_t> (nextRun)].start - begin);

        if (arriving >= 0 && t == arrivalStep && ! filling && t + numBands <= n)
        {
            // The usual arrival, in full while the pipeline is full: each bell's lanes known
            // when compiled.
            const auto& bells = runs[static_cast<size_t> (arriving)].bells;
            forEachBand ([&] (auto band) {
                constexpr auto b = decltype (band)::value;
                constexpr auto lane = 3 - b / groups;
                const auto slot = coefficientSlot (b);
                const Bands<float>* const sources[] { &bells.a1, &bells.a2, &bells.a3, &bells.m1 };
                for (size_t c = 0; c < 4; ++c)
                {
                    auto& v = coefficients[c][b % groups];
                    const auto arrived = (*sources[c])[slot] - Eight {};
                    v = __builtin_shufflevector (v, arrived, lane == 0 ? 8 : 0, lane == 1 ? 9 : 1, lane == 2 ? 10 : 2, lane == 3 ? 11 : 3,
                                                 lane == 0 ? 12 : 4, lane == 1 ? 13 : 5, lane == 2 ? 14 : 6, lane == 3 ? 15 : 7);
                }
                step (t + static_cast<int> (b), std::false_type {});
            });
            t += numBands;
            arriving = -1;
        }
        else if (arriving >= 0)
        {
            const auto& bells = runs[static_cast<size_t> (arriving)].bells;
            if (filling)
                for (; t < stop; ++t)
                {
                    arrive (bells, static_cast<size_t> (t - arrivalStep));
                    step (t, std::true_type {});
                }
            else
                for (; t < stop; ++t)
                {
                    arrive (bells, static_cast<size_t> (t - arrivalStep));
                    step (t, std::false_type {});
                }
            if (t - arrivalStep == numBands)
                arriving = -1;
        }
        else if (filling)
            for (; t < stop; ++t)
                step (t, std::true_type {});
        else
            for (; t < stop; ++t)
                step (t, std::false_type {});
    }

    for (size_t g = 0; g < groups; ++g)
    {
        const auto states = stereo ? sizeof (Eight) : sizeof (Eight) / 2; // a mono track's second half stays
        __builtin_memcpy (bellStates.ic1.data() + 8 * g, &ic1[g], states);
        __builtin_memcpy (bellStates.ic2.data() + 8 * g, &ic2[g], states);
    }
}

void Carve::carveStretchBaseline (float* const* channels, int numChannelsToProcess, int firstRun, int lastRun, int end) noexcept
{
    carveStretch (channels, numChannelsToProcess, firstRun, lastRun, end);
}

NADREL_WIDE_TARGET void Carve::carveStretchWide (float* const* channels, int numChannelsToProcess, int firstRun, int lastRun, int end) noexcept
{
    carveStretch (channels, numChannelsToProcess, firstRun, lastRun, end);
}
