#include "engine/OutputStage.h"

#include "dsp/EnvelopeFollower.h"
#include "dsp/FlushTiny.h"
#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#if defined(__SSE__)
    #include <xmmintrin.h>
#endif

namespace
{
constexpr double mixRampSeconds = 0.030;
constexpr double outputRampSeconds = 0.030;
constexpr double bypassRampSeconds = 0.020;
constexpr double autoGainRampSeconds = 0.050;

constexpr float weightingHz = 80.0f;
constexpr float energySeconds = 0.3f;
constexpr float correctionSeconds = 0.15f;

// The correction freezes while the input is quieter than -60 dB (mean square per channel),
// so that fades and pauses leave it where the music had it.
constexpr float quietestMeasuredEnergy = 1.0e-6f;
constexpr float smallestMixedEnergy = 1.0e-12f;

// Crossfade written so that both ends are exact: at 1 the result is `to` bit for bit,
// which is what makes the bypass a true bypass.
inline float crossfade (float from, float to, float amount) noexcept
{
    return from * (1.0f - amount) + to * amount;
}
} // namespace

void OutputStage::prepare (double sampleRate) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    for (auto* weighting : { &dryWeighting, &mixedWeighting })
        for (auto& filter : *weighting)
            filter.setCutoff (juce::jmin (weightingHz, 0.45f * fs), fs);
    energyCoefficient = EnvelopeFollower::timeCoefficient (energySeconds, fs);
    correctionCoefficient = EnvelopeFollower::timeCoefficient (correctionSeconds, fs);

    mix.reset (sampleRate, mixRampSeconds);
    outputGain.reset (sampleRate, outputRampSeconds);
    bypass.reset (sampleRate, bypassRampSeconds);
    autoGain.reset (sampleRate, autoGainRampSeconds);
}

void OutputStage::reset() noexcept
{
    for (auto* weighting : { &dryWeighting, &mixedWeighting })
        for (auto& filter : *weighting)
            filter.reset();
    dryEnergy = mixedEnergy = 0.0f;
    correction = 0.0f;
}

void OutputStage::setTargets (const Targets& targets) noexcept
{
    mix.setTargetValue (targets.mix);
    outputGain.setTargetValue (targets.outputGain);
    bypass.setTargetValue (targets.bypass);
    autoGain.setTargetValue (targets.autoGain);
}

void OutputStage::snapTo (const Targets& targets) noexcept
{
    mix.setCurrentAndTargetValue (targets.mix);
    outputGain.setCurrentAndTargetValue (targets.outputGain);
    bypass.setCurrentAndTargetValue (targets.bypass);
    autoGain.setCurrentAndTargetValue (targets.autoGain);
}

void OutputStage::process (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                           bool listen) noexcept
{
    const auto used = juce::jlimit (1, 2, channels);
    if (path == Path::sampleBySample)
    {
        for (int done = 0; done < length; done += piece)
        {
            const std::array<float*, 2> trackAt { track[0] + done, used > 1 ? track[1] + done : nullptr };
            const std::array<const float*, 2> dryAt { dry[0] + done, used > 1 ? dry[1] + done : nullptr };
            const std::array<const float*, 2> reverbAt { reverb[0] + done, used > 1 ? reverb[1] + done : nullptr };
            processPieceReference (trackAt.data(), dryAt.data(), reverbAt.data(), used, juce::jmin (piece, length - done), listen);
        }
        return;
    }
    if (length <= piece) // one piece (every call of a small host buffer): straight to its build
        return WideBuild::enabled() ? processPieceWide (track, dry, reverb, used, length, listen)
                                    : processPieceBaseline (track, dry, reverb, used, length, listen);
    processPieces (track, dry, reverb, used, length, listen);
}

void OutputStage::processPieces (float* const* track, const float* const* dry, const float* const* reverb, int used, int length,
                                 bool listen) noexcept
{
    for (int done = 0; done < length; done += piece)
    {
        const std::array<float*, 2> trackAt { track[0] + done, used > 1 ? track[1] + done : nullptr };
        const std::array<const float*, 2> dryAt { dry[0] + done, used > 1 ? dry[1] + done : nullptr };
        const std::array<const float*, 2> reverbAt { reverb[0] + done, used > 1 ? reverb[1] + done : nullptr };
        const auto n = juce::jmin (piece, length - done);
        if (WideBuild::enabled())
            processPieceWide (trackAt.data(), dryAt.data(), reverbAt.data(), used, n, listen);
        else
            processPieceBaseline (trackAt.data(), dryAt.data(), reverbAt.data(), used, n, listen);
    }
}

namespace
{
template <typename Smoother, typename Values>
void fillSmoothed (Smoother& smoother, Values& values, int n) noexcept
{
    if (! smoother.isSmoothing())
        std::fill (values.begin(), values.begin() + n, smoother.getTargetValue());
    else
        for (int i = 0; i < n; ++i)
            values[static_cast<size_t> (i)] = smoother.getNextValue();
}

// A setting over one piece: sample by sample while it (or another setting) glides, else the
// one value it holds, which the loops then keep in a register.
struct GlidingSetting
{
    template <typename Smoother>
    GlidingSetting (Smoother& smoother, int n) noexcept
    {
        fillSmoothed (smoother, values, n);
    }
    float operator[] (size_t i) const noexcept { return values[i]; }
    std::array<float, 64> values;
};

struct SteadySetting
{
    template <typename Smoother>
    SteadySetting (Smoother& smoother, int) noexcept : value (smoother.getTargetValue())
    {
    }
    float operator[] (size_t) const noexcept { return value; }
    float value;
};

// Whether any, or all, lanes of a comparison's mask are set (its two halves tested at once).
using MaskHalves = unsigned long long __attribute__ ((vector_size (16)));
[[gnu::always_inline]] inline bool anyLane (SimdLanes::LaneInts mask) noexcept
{
    const auto halves = __builtin_bit_cast (MaskHalves, mask);
    return (halves[0] | halves[1]) != 0;
}

[[gnu::always_inline]] inline bool allLanes (SimdLanes::LaneInts mask) noexcept
{
    const auto halves = __builtin_bit_cast (MaskHalves, mask);
    return (halves[0] & halves[1]) == ~0ull;
}

// Whether the input is loud enough to measure, and where the correction then heads: the level
// difference, within the correction's limit. For four samples' energies, or one sample's.
template <typename F>
[[gnu::always_inline]] inline auto isMeasurable (F dryEnergy, F mixedEnergy, float channelCount) noexcept
{
    const auto loudEnough = dryEnergy / channelCount > SimdLanes::splat<F> (quietestMeasuredEnergy);
    const auto mixedAudible = mixedEnergy > SimdLanes::splat<F> (smallestMixedEnergy);
    if constexpr (std::is_same_v<F, float>)
        return loudEnough && mixedAudible;
    else
        return loudEnough & mixedAudible;
}

template <typename F>
[[gnu::always_inline]] inline F correctionTarget (F dryEnergy, F mixedEnergy) noexcept
{
    const auto level = LevelMath::powerRatioToDb (dryEnergy / mixedEnergy);
    const auto limit = SimdLanes::splat<F> (OutputStage::correctionLimitDb);
#if defined(__SSE__)
    // The logarithm is always finite, so min and max pick what the comparisons below pick.
    if constexpr (! std::is_same_v<F, float>)
        return _mm_max_ps (_mm_min_ps (level, limit), -limit);
#endif
    return SimdLanes::select (level < -limit, -limit, SimdLanes::select (limit < level, limit, level));
}
} // namespace

// The weighted energies of a stereo piece (a mono one with silence on the second channel):
// the four weighting filters side by side in one vector (dry left and right, mixed left and
// right), each lane the same arithmetic as OnePole::lowpass, then both channels' powers summed
// in the order the sample-by-sample form sums them (left + right) and each energy followed.
// Four samples' inputs are turned into four vectors of one sample each with shuffles, and
// their energies back into one vector of four samples' dry and one of mixed energies.
template <int fixedLength>
[[gnu::always_inline]] inline void OutputStage::weighPiece (const float* dryLeft, const float* dryRight, const float* mixedLeft, const float* mixedRight,
                                                           bool stereo, int variableLength, float* dryEnergies, float* mixedEnergies) noexcept
{
    using SimdLanes::Lanes;
    const auto n = static_cast<size_t> (fixedLength > 0 ? fixedLength : variableLength);
    const Lanes gains { dryWeighting[0].g, dryWeighting[1].g, mixedWeighting[0].g, mixedWeighting[1].g };
    const auto coefficient = SimdLanes::broadcast (energyCoefficient);
    Lanes states { dryWeighting[0].s, stereo ? dryWeighting[1].s : 0.0f, mixedWeighting[0].s, stereo ? mixedWeighting[1].s : 0.0f };
    Lanes levels { dryEnergy, dryEnergy, mixedEnergy, mixedEnergy };

    const auto step = [&] (Lanes x) {
        const auto v = (x - states) * gains;
        const auto y = states + v;
        states = flushTinyLanes (y + v);
        const auto squares = y * y;
        const auto powers = squares + __builtin_shufflevector (squares, squares, 1, 0, 3, 2);
        levels = powers + (levels - powers) * coefficient;
        return levels;
    };

    size_t i = 0;
    if constexpr (fixedLength != 1)
        for (; i + 4 <= n; i += 4)
        {
            Lanes dl, dr, ml, mr;
            __builtin_memcpy (&dl, dryLeft + i, sizeof (dl));
            __builtin_memcpy (&dr, dryRight + i, sizeof (dr));
            __builtin_memcpy (&ml, mixedLeft + i, sizeof (ml));
            __builtin_memcpy (&mr, mixedRight + i, sizeof (mr));
            const auto dry01 = __builtin_shufflevector (dl, dr, 0, 4, 1, 5), dry23 = __builtin_shufflevector (dl, dr, 2, 6, 3, 7);
            const auto mixed01 = __builtin_shufflevector (ml, mr, 0, 4, 1, 5), mixed23 = __builtin_shufflevector (ml, mr, 2, 6, 3, 7);
            const auto l0 = step (__builtin_shufflevector (dry01, mixed01, 0, 1, 4, 5));
            const auto l1 = step (__builtin_shufflevector (dry01, mixed01, 2, 3, 6, 7));
            const auto l2 = step (__builtin_shufflevector (dry23, mixed23, 0, 1, 4, 5));
            const auto l3 = step (__builtin_shufflevector (dry23, mixed23, 2, 3, 6, 7));
            const auto l01 = __builtin_shufflevector (l0, l1, 0, 4, 2, 6), l23 = __builtin_shufflevector (l2, l3, 0, 4, 2, 6);
            const Lanes dryFour = __builtin_shufflevector (l01, l23, 0, 1, 4, 5), mixedFour = __builtin_shufflevector (l01, l23, 2, 3, 6, 7);
            __builtin_memcpy (dryEnergies + i, &dryFour, sizeof (dryFour));
            __builtin_memcpy (mixedEnergies + i, &mixedFour, sizeof (mixedFour));
        }
    for (; i < n; ++i)
    {
        const auto l = step (Lanes { dryLeft[i], dryRight[i], mixedLeft[i], mixedRight[i] });
        dryEnergies[i] = l[0];
        mixedEnergies[i] = l[2];
    }

    dryWeighting[0].s = states[0];
    mixedWeighting[0].s = states[2];
    if (stereo)
    {
        dryWeighting[1].s = states[1];
        mixedWeighting[1].s = states[3];
    }
    dryEnergy = levels[0];
    mixedEnergy = levels[2];
}

template <int fixedLength, bool gliding>
[[gnu::always_inline]] inline void OutputStage::processPiece (float* const* track, const float* const* dry, const float* const* reverb, int channels,
                                                             int variableLength, bool listen) noexcept
{
    static_assert (piece == std::tuple_size_v<decltype (GlidingSetting::values)>);
    using Samples = std::array<float, piece>;
    const auto length = fixedLength > 0 ? fixedLength : variableLength;
    const auto used = static_cast<size_t> (channels);
    const auto n = static_cast<size_t> (length);
    const auto channelCount = static_cast<float> (channels);

    // Auto gain is heard only where some of its values are not 0 (see below); while it glides,
    // some are.
    const auto autoGainHeard = autoGain.isSmoothing() || autoGain.getTargetValue() != 0.0f;

    using Setting = std::conditional_t<gliding, GlidingSetting, SteadySetting>;
    const Setting m (mix, length), o (outputGain, length), b (bypass, length), a (autoGain, length);

    alignas (16) std::array<Samples, 2> mixed;
    for (size_t ch = 0; ch < used; ++ch)
        for (size_t i = 0; i < n; ++i)
        {
            const auto d = dry[ch][i];
            const auto wet = track[ch][i] + reverb[ch][i];
            mixed[ch][i] = d + (wet - d) * m[i];
        }

    alignas (16) Samples dryEnergies, mixedEnergies;
    alignas (16) static constexpr Samples silence {};
    const auto stereo = used > 1;
    weighPiece<fixedLength> (dry[0], stereo ? dry[1] : silence.data(), mixed[0].data(), stereo ? mixed[1].data() : silence.data(), stereo,
                             length, dryEnergies.data(), mixedEnergies.data());

    // Where the input is loud enough to measure, the correction heads for the level difference:
    // the targets four at a time, the correction following them sample by sample.
    alignas (16) Samples corrections;
    auto current = correction;
    const auto coefficient = correctionCoefficient;
    const auto alone = n % SimdLanes::count == 1 ? n - 1 : n; // a last one alone takes one lane's arithmetic, not four
    for (size_t i = 0; i < alone; i += SimdLanes::count)
    {
        LevelMath::Floats dryE, mixedE;
        const auto inGroup = std::min (alone - i, static_cast<size_t> (SimdLanes::count));
        if (inGroup == SimdLanes::count)
        {
            __builtin_memcpy (&dryE, dryEnergies.data() + i, sizeof (dryE));
            __builtin_memcpy (&mixedE, mixedEnergies.data() + i, sizeof (mixedE));
        }
        else
        {
            dryE = mixedE = SimdLanes::broadcast (0.0f);
            for (size_t k = 0; k < inGroup; ++k)
            {
                dryE[k] = dryEnergies[i + k];
                mixedE[k] = mixedEnergies[i + k];
            }
        }
        const auto measurable = isMeasurable (dryE, mixedE, channelCount);
        if (! anyLane (measurable))
        {
            for (size_t k = 0; k < inGroup; ++k)
                corrections[i + k] = current;
            continue;
        }
        const auto target = correctionTarget (dryE, mixedE);
        if (inGroup == SimdLanes::count && allLanes (measurable))
        {
            for (size_t k = 0; k < SimdLanes::count; ++k)
            {
                current = target[k] + (current - target[k]) * coefficient;
                corrections[i + k] = current;
            }
            continue;
        }
        for (size_t k = 0; k < inGroup; ++k)
        {
            if (measurable[k] != 0)
                current = target[k] + (current - target[k]) * coefficient;
            corrections[i + k] = current;
        }
    }
    if (alone < n && isMeasurable (dryEnergies[alone], mixedEnergies[alone], channelCount))
    {
        const auto target = correctionTarget (dryEnergies[alone], mixedEnergies[alone]);
        current = target + (current - target) * coefficient;
    }
    if (alone < n)
        corrections[alone] = current;
    correction = current;

    // The correction's gain is heard only while auto gain is (partly) on; with it off the
    // crossfade gives the output setting exactly, whatever the gain, so it is not computed.
    // With auto gain on the correction replaces the output setting; listen plays the reverb alone.
    const auto writeOutput = [&] (const auto& correctionGains) {
        for (size_t ch = 0; ch < used; ++ch)
            for (size_t i = 0; i < n; ++i)
            {
                const auto gain = crossfade (o[i], correctionGains[i], a[i]);
                const auto processed = listen ? reverb[ch][i] : gain * mixed[ch][i];
                track[ch][i] = crossfade (processed, dry[ch][i], b[i]);
            }
    };
    if (autoGainHeard)
    {
        alignas (16) Samples correctionGains;
        LevelMath::convertAll (corrections.data(), correctionGains.data(), length, 0.0f, [] (auto db) { return LevelMath::dbToGain (db); });
        writeOutput (correctionGains);
    }
    else
    {
        struct Unity
        {
            float operator[] (size_t) const noexcept { return 1.0f; }
        };
        writeOutput (Unity {});
    }
}

// The plain reading of the stage, sample by sample, kept as the reference the faster form is
// compared with (see setPath).
void OutputStage::processPieceReference (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                                         bool listen) noexcept
{
    using Samples = std::array<float, piece>;
    const auto used = static_cast<size_t> (channels);
    const auto n = static_cast<size_t> (length);
    const auto channelCount = static_cast<float> (channels);

    Samples m, o, b, a;
    fillSmoothed (mix, m, length);
    fillSmoothed (outputGain, o, length);
    fillSmoothed (bypass, b, length);
    fillSmoothed (autoGain, a, length);

    std::array<Samples, 2> mixed;
    Samples corrections;
    for (size_t i = 0; i < n; ++i)
    {
        float dryPower = 0.0f, mixedPower = 0.0f;
        for (size_t ch = 0; ch < used; ++ch)
        {
            const auto d = dry[ch][i];
            const auto wet = track[ch][i] + reverb[ch][i];
            mixed[ch][i] = d + (wet - d) * m[i];

            const auto dryLow = dryWeighting[ch].lowpass (d);
            const auto mixedLow = mixedWeighting[ch].lowpass (mixed[ch][i]);
            dryPower += dryLow * dryLow;
            mixedPower += mixedLow * mixedLow;
        }
        dryEnergy = dryPower + (dryEnergy - dryPower) * energyCoefficient;
        mixedEnergy = mixedPower + (mixedEnergy - mixedPower) * energyCoefficient;

        if (isMeasurable (dryEnergy, mixedEnergy, channelCount))
        {
            const auto target = correctionTarget (dryEnergy, mixedEnergy);
            correction = target + (correction - target) * correctionCoefficient;
        }
        corrections[i] = correction;
    }

    for (size_t ch = 0; ch < used; ++ch)
        for (size_t i = 0; i < n; ++i)
        {
            const auto gain = crossfade (o[i], LevelMath::dbToGain (corrections[i]), a[i]);
            const auto processed = listen ? reverb[ch][i] : gain * mixed[ch][i];
            track[ch][i] = crossfade (processed, dry[ch][i], b[i]);
        }
}

void OutputStage::processPieceBaseline (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                                        bool listen) noexcept
{
    if (length == 1)
        processPiece<1, true> (track, dry, reverb, channels, length, listen);
    else if (isGliding())
        processPiece<0, true> (track, dry, reverb, channels, length, listen);
    else
        processPiece<0, false> (track, dry, reverb, channels, length, listen);
}

NADREL_WIDE_TARGET void OutputStage::processPieceWide (float* const* track, const float* const* dry, const float* const* reverb, int channels,
                                                       int length, bool listen) noexcept
{
    if (length == 1)
        processPiece<1, true> (track, dry, reverb, channels, length, listen);
    else if (isGliding())
        processPiece<0, true> (track, dry, reverb, channels, length, listen);
    else
        processPiece<0, false> (track, dry, reverb, channels, length, listen);
}

bool OutputStage::isGliding() const noexcept
{
    return mix.isSmoothing() || outputGain.isSmoothing() || bypass.isSmoothing() || autoGain.isSmoothing();
}

bool OutputStage::settle() noexcept
{
    bool settled = ! isGliding();
    for (auto* weighting : { &dryWeighting, &mixedWeighting })
        for (auto& filter : *weighting)
            settled = filter.settle() && settled;
    settled = settleTiny (dryEnergy) && settled;
    return settleTiny (mixedEnergy) && settled;
}
