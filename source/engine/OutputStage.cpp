#include "engine/OutputStage.h"

#include "dsp/EnvelopeFollower.h"
#include "dsp/FlushTiny.h"
#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"

#include <algorithm>
#include <cmath>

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

// Whether the input is loud enough to measure, and where the correction then heads: the level
// difference, within the correction's limit. For four samples' energies, or one sample's.
template <typename F>
[[gnu::always_inline]] inline auto isMeasurable (F dryEnergy, F mixedEnergy, float channelCount) noexcept
{
    return (dryEnergy / channelCount > SimdLanes::splat<F> (quietestMeasuredEnergy)) & (mixedEnergy > SimdLanes::splat<F> (smallestMixedEnergy));
}

template <typename F>
[[gnu::always_inline]] inline F correctionTarget (F dryEnergy, F mixedEnergy) noexcept
{
    const auto level = LevelMath::powerRatioToDb (dryEnergy / mixedEnergy);
    const auto limit = SimdLanes::splat<F> (OutputStage::correctionLimitDb);
    return SimdLanes::select (level < -limit, -limit, SimdLanes::select (limit < level, limit, level));
}
} // namespace

template <int fixedLength>
[[gnu::always_inline]] inline void OutputStage::processPiece (float* const* track, const float* const* dry, const float* const* reverb, int channels,
                                                             int variableLength, bool listen) noexcept
{
    using Samples = std::array<float, piece>;
    const auto length = fixedLength > 0 ? fixedLength : variableLength;
    const auto used = static_cast<size_t> (channels);
    const auto n = static_cast<size_t> (length);
    const auto channelCount = static_cast<float> (channels);

    Samples m, o, b, a;
    fillSmoothed (mix, m, length);
    fillSmoothed (outputGain, o, length);
    fillSmoothed (bypass, b, length);
    fillSmoothed (autoGain, a, length);

    // The mix and the weighted energies (the filters and energies copied out, so that they
    // stay in registers while the arrays are written).
    std::array<Samples, 2> mixed;
    Samples dryEnergies, mixedEnergies;
    auto dryFilters = dryWeighting;
    auto mixedFilters = mixedWeighting;
    auto dryLevel = dryEnergy, mixedLevel = mixedEnergy;
    for (size_t i = 0; i < n; ++i)
    {
        float dryPower = 0.0f, mixedPower = 0.0f;
        for (size_t ch = 0; ch < used; ++ch)
        {
            const auto d = dry[ch][i];
            const auto wet = track[ch][i] + reverb[ch][i];
            mixed[ch][i] = d + (wet - d) * m[i];

            const auto dryLow = dryFilters[ch].lowpass (d);
            const auto mixedLow = mixedFilters[ch].lowpass (mixed[ch][i]);
            dryPower += dryLow * dryLow;
            mixedPower += mixedLow * mixedLow;
        }
        dryLevel = dryPower + (dryLevel - dryPower) * energyCoefficient;
        mixedLevel = mixedPower + (mixedLevel - mixedPower) * energyCoefficient;
        dryEnergies[i] = dryLevel;
        mixedEnergies[i] = mixedLevel;
    }
    dryWeighting = dryFilters;
    mixedWeighting = mixedFilters;
    dryEnergy = dryLevel;
    mixedEnergy = mixedLevel;

    // Where the input is loud enough to measure, the correction heads for the level difference.
    using SimdLanes::broadcast;
    alignas (16) Samples targets;
    std::array<int, piece> measured;
    const auto alone = n % SimdLanes::count == 1 ? n - 1 : n; // a last one alone takes one lane's arithmetic, not four
    if (alone < n)
    {
        measured[alone] = isMeasurable (dryEnergies[alone], mixedEnergies[alone], channelCount);
        if (measured[alone] != 0)
            targets[alone] = correctionTarget (dryEnergies[alone], mixedEnergies[alone]);
    }
    for (size_t i = 0; i < alone; i += SimdLanes::count)
    {
        LevelMath::Floats dryE = broadcast (0.0f), mixedE = broadcast (0.0f);
        for (size_t k = 0; k < SimdLanes::count && i + k < alone; ++k)
        {
            dryE[k] = dryEnergies[i + k];
            mixedE[k] = mixedEnergies[i + k];
        }
        const auto measurable = isMeasurable (dryE, mixedE, channelCount);
        for (size_t k = 0; k < SimdLanes::count; ++k)
            measured[i + k] = measurable[k];
        if (! SimdLanes::any (measurable))
            continue;
        const auto target = correctionTarget (dryE, mixedE);
        __builtin_memcpy (targets.data() + i, &target, sizeof (target));
    }

    // The correction's gain is heard only while auto gain is (partly) on; with it off the
    // crossfade gives the output setting exactly, whatever the gain, so it is not computed.
    alignas (16) Samples corrections, correctionGains;
    auto current = correction;
    for (size_t i = 0; i < n; ++i)
    {
        if (measured[i] != 0)
            current = targets[i] + (current - targets[i]) * correctionCoefficient;
        corrections[i] = current;
    }
    correction = current;

    if (std::any_of (a.begin(), a.begin() + length, [] (float x) { return x != 0.0f; }))
        LevelMath::convertAll (corrections.data(), correctionGains.data(), length, 0.0f,
                               [] (auto db) { return LevelMath::dbToGain (db); });
    else
        std::fill (correctionGains.begin(), correctionGains.begin() + length, 1.0f);

    // With auto gain on the correction replaces the output setting; listen plays the reverb alone.
    for (size_t ch = 0; ch < used; ++ch)
        for (size_t i = 0; i < n; ++i)
        {
            const auto gain = crossfade (o[i], correctionGains[i], a[i]);
            const auto processed = listen ? reverb[ch][i] : gain * mixed[ch][i];
            track[ch][i] = crossfade (processed, dry[ch][i], b[i]);
        }
}

void OutputStage::processPieceBaseline (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                                        bool listen) noexcept
{
    if (length == 1)
        processPiece<1> (track, dry, reverb, channels, length, listen);
    else
        processPiece<0> (track, dry, reverb, channels, length, listen);
}

NADREL_WIDE_TARGET void OutputStage::processPieceWide (float* const* track, const float* const* dry, const float* const* reverb, int channels,
                                                       int length, bool listen) noexcept
{
    if (length == 1)
        processPiece<1> (track, dry, reverb, channels, length, listen);
    else
        processPiece<0> (track, dry, reverb, channels, length, listen);
}

bool OutputStage::settle() noexcept
{
    bool settled = ! (mix.isSmoothing() || outputGain.isSmoothing() || bypass.isSmoothing() || autoGain.isSmoothing());
    for (auto* weighting : { &dryWeighting, &mixedWeighting })
        for (auto& filter : *weighting)
            settled = filter.settle() && settled;
    settled = settleTiny (dryEnergy) && settled;
    return settleTiny (mixedEnergy) && settled;
}
