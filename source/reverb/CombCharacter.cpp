#include "reverb/CombCharacter.h"

#include "dsp/Allpass.h"
#include "dsp/WideBuild.h"
#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float earlyLevel = 0.105f;
constexpr float combInputLevel = 0.125f;
constexpr float allpassCoefficient = 0.5f;

// Early-reflection line and pre-delay headroom, in seconds.
constexpr double earlyLineSeconds = 0.12;
constexpr double preDelaySeconds = 0.03;

int spreadOf (size_t channel) noexcept { return channel == 0 ? 0 : CombCharacter::stereoSpread; }
} // namespace

void CombCharacter::Channel::prepare (double rate, int spread)
{
    const auto ratio = rate / tuningRate;
    // Room for the Hall scale (1.15) with 50 % to spare for the largest size.
    for (size_t k = 0; k < combFilters.size(); ++k)
        combFilters[k].line.prepare (static_cast<int> (std::floor ((CombCharacter::combs[k] + spread) * ratio * 1.15 * 1.5)) + 16);
    for (size_t k = 0; k < allpassStages.size(); ++k)
        allpassStages[k].line.prepare (static_cast<int> (std::floor ((CombCharacter::allpasses[k] + spread) * ratio)) + 12);
    early.prepare (static_cast<int> (std::floor (earlyLineSeconds * rate)) + 8);
    preDelay.prepare (static_cast<int> (std::floor (preDelaySeconds * rate)) + 8);
    clear();
}

void CombCharacter::Channel::clear() noexcept
{
    lowCut.reset();
    early.clear();
    preDelay.clear();
    for (auto& c : combFilters)
    {
        c.line.clear();
        c.damping.reset();
    }
    for (auto& a : allpassStages)
        a.line.clear();
}

bool CombCharacter::Channel::settle() noexcept
{
    bool settled = lowCut.settle();
    settled = early.settle() && settled;
    settled = preDelay.settle() && settled;
    for (auto& c : combFilters)
    {
        settled = c.line.settle() && settled;
        settled = c.damping.settle() && settled;
    }
    for (auto& a : allpassStages)
        settled = a.line.settle() && settled;
    return settled;
}

NADREL_WIDE_BUILD void CombCharacter::Channel::process (float* samples, int numSamples, int preDelayLength_) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = lowCut.highpass (samples[i]);

        early.push (x);
        float reflections = 0.0f;
        for (size_t j = 0; j < earlyTaps.size(); ++j)
            reflections += earlyTaps[j].gain * early.at (tapLengths[j]);

        preDelay.push (x);
        const auto delayed = preDelay.at (preDelayLength_);

        float sum = 0.0f;
        for (auto& c : combFilters)
        {
            const auto out = c.line.cubic (c.delay);
            c.line.push (c.damping.lowpass (out) * c.feedback + delayed);
            sum += out;
        }

        auto y = combInputLevel * sum;
        for (auto& a : allpassStages)
            y = Allpass::step (a.line, y, a.line.at (a.length), allpassCoefficient);

        samples[i] = earlyLevel * reflections + y;
    }
}

void CombCharacter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (size_t ch = 0; ch < channels.size(); ++ch)
        channels[ch].prepare (sampleRate, spreadOf (ch));
    updateCoefficients();
}

void CombCharacter::setParameters (int newSizeClass, float size01, float dampingHz)
{
    sizeClass = newSizeClass;
    if (glides.setTargets (size01, dampingHz))
        updateCoefficients();
}

void CombCharacter::reset()
{
    for (auto& c : channels)
        c.clear();
    glides.jumpToTargets();
    updateCoefficients();
}

void CombCharacter::updateCoefficients()
{
    static constexpr std::array<float, 3> roomScale { 0.55f, 0.8f, 1.15f };

    const auto cls = static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass));
    const auto& s = ReverbCharDetail::tuning[cls];
    const auto z = glides.size.value();
    const auto fs = static_cast<float> (sampleRate);

    const auto lengthFactor = ReverbCharDetail::lengthScale (s, z) / ReverbCharDetail::lengthScale (s, 0.45f)
                              * roomScale[cls] * static_cast<float> (sampleRate / tuningRate);
    const auto decay = ReverbCharDetail::decayTime (s, z) * ReverbCharDetail::rtMulComb[cls];
    const auto earlyScale = 0.5f + 0.35f * static_cast<float> (cls);

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        auto& c = channels[ch];
        const auto spread = spreadOf (ch);

        for (size_t k = 0; k < combs.size(); ++k)
        {
            auto& comb = c.combFilters[k];
            comb.length = std::max (2.0f, static_cast<float> (combs[k] + spread) * lengthFactor);
            comb.delay = RingBuffer::SplitDelay::of (comb.length);
            comb.feedback = std::pow (10.0f, -3.0f * (comb.length / fs) / decay);
            comb.damping.setCutoff (glides.damping.value() * s.dampingScale, fs);
        }
        c.lowCut.setCutoff (s.lowCutHz, fs);

        // The diffusing allpasses stay put whatever the size: only the combs carry the room.
        for (size_t k = 0; k < allpasses.size(); ++k)
            c.allpassStages[k].length = std::max (1, static_cast<int> ((allpasses[k] + spread) * sampleRate / tuningRate));

        for (size_t j = 0; j < earlyTaps.size(); ++j)
        {
            const auto offset = ch == 0 ? 0.0f : earlyTaps[j].rightOffsetMs;
            const auto ms = static_cast<double> (earlyTaps[j].timeMs * earlyScale + offset);
            c.tapLengths[j] = std::max (1, static_cast<int> (std::floor (ms / 1000.0 * sampleRate)));
        }
    }

    preDelayLength = std::max (1, static_cast<int> (std::floor (static_cast<double> (s.earlyDelayMs) / 1000.0 * sampleRate)));
}

bool CombCharacter::settle() noexcept
{
    const auto leftSettled = channels[0].settle();
    return channels[1].settle() && leftSettled;
}

void CombCharacter::advanceSilently (int numSamples)
{
    if (numSamples > 0 && glides.advance (numSamples, sampleRate))
        updateCoefficients();
}

void CombCharacter::process (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    if (glides.advance (numSamples, sampleRate))
        updateCoefficients();

    // The channels share nothing inside the engine, so each runs its whole block in turn.
    channels[0].process (left, numSamples, preDelayLength);
    channels[1].process (right, numSamples, preDelayLength);
}

float CombCharacter::combLength (int channel, int comb) const noexcept
{
    return channels[static_cast<size_t> (channel)].combFilters[static_cast<size_t> (comb)].length;
}

int CombCharacter::allpassLength (int channel, int allpass) const noexcept
{
    return channels[static_cast<size_t> (channel)].allpassStages[static_cast<size_t> (allpass)].length;
}
