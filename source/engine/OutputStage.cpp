#include "engine/OutputStage.h"

#include "dsp/EnvelopeFollower.h"
#include "dsp/FlushTiny.h"
#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"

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

NADREL_WIDE_BUILD void OutputStage::process (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                           bool listen) noexcept
{
    const auto channelCount = static_cast<float> (channels);

    // The correction's gain is heard only while auto gain is (partly) on; with it off the
    // crossfade gives the output setting exactly, whatever the gain, so it is not computed.
    float correctionGain = 1.0f;
    bool correctionGainCurrent = false;

    for (int i = 0; i < length; ++i)
    {
        const auto m = mix.getNextValue();
        const auto o = outputGain.getNextValue();
        const auto b = bypass.getNextValue();
        const auto a = autoGain.getNextValue();

        std::array<float, 2> mixed {};
        float dryPower = 0.0f, mixedPower = 0.0f;
        for (size_t ch = 0; ch < static_cast<size_t> (channels); ++ch)
        {
            const auto d = dry[ch][i];
            const auto wet = track[ch][i] + reverb[ch][i];
            mixed[ch] = d + (wet - d) * m;

            const auto dryLow = dryWeighting[ch].lowpass (d);
            const auto mixedLow = mixedWeighting[ch].lowpass (mixed[ch]);
            dryPower += dryLow * dryLow;
            mixedPower += mixedLow * mixedLow;
        }
        dryEnergy = dryPower + (dryEnergy - dryPower) * energyCoefficient;
        mixedEnergy = mixedPower + (mixedEnergy - mixedPower) * energyCoefficient;

        if (dryEnergy / channelCount > quietestMeasuredEnergy && mixedEnergy > smallestMixedEnergy)
        {
            const auto target = juce::jlimit (-correctionLimitDb, correctionLimitDb, LevelMath::powerRatioToDb (dryEnergy / mixedEnergy));
            correction = target + (correction - target) * correctionCoefficient;
            correctionGainCurrent = false;
        }

        if (a != 0.0f && ! correctionGainCurrent)
        {
            correctionGain = LevelMath::dbToGain (correction);
            correctionGainCurrent = true;
        }

        // With auto gain on the correction replaces the output setting.
        const auto gain = crossfade (o, correctionGain, a);

        for (size_t ch = 0; ch < static_cast<size_t> (channels); ++ch)
        {
            const auto d = dry[ch][i];
            const auto processed = listen ? reverb[ch][i] : gain * mixed[ch]; // listen: the reverb alone
            track[ch][i] = crossfade (processed, d, b);
        }
    }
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
