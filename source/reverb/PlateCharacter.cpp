#include "reverb/PlateCharacter.h"

#include "dsp/Allpass.h"
#include "dsp/WideBuild.h"
#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float outputLevel = 0.6f;
constexpr float secondAllpassCoefficient = 0.5f;
constexpr double twoPi = 2.0 * 3.14159265358979323846;

int floorToInt (double x) noexcept { return static_cast<int> (std::floor (x)); }

int ringLength (int referenceLength, double scale, int guard) noexcept
{
    return floorToInt (referenceLength * scale) + guard;
}
} // namespace

PlateCharacter::PlateCharacter (int variantNumber) : variant (std::clamp (variantNumber, 1, 2))
{
}

void PlateCharacter::TankHalf::prepare (double lengthHeadroom)
{
    // The modulated allpass also needs room for the excursion swing.
    modulatedAllpass.prepare (ringLength (reference.modulatedAllpass, lengthHeadroom, 72));
    delay1.prepare (ringLength (reference.delay1, lengthHeadroom, 16));
    allpass2.prepare (ringLength (reference.allpass2, lengthHeadroom, 16));
    delay2.prepare (ringLength (reference.delay2, lengthHeadroom, 16));
    clear();
}

void PlateCharacter::TankHalf::clear() noexcept
{
    modulatedAllpass.clear();
    delay1.clear();
    allpass2.clear();
    delay2.clear();
    damping.reset();
    output = 0.0f;
}

bool PlateCharacter::TankHalf::settle() noexcept
{
    bool settled = damping.settle();
    settled = settleTiny (output) && settled;
    for (auto* line : { &modulatedAllpass, &delay1, &allpass2, &delay2 })
        settled = line->settle() && settled;
    return settled;
}

void PlateCharacter::TankHalf::setLengths (float m) noexcept
{
    auto scaled = [m] (int referenceLength) { return RingBuffer::SplitDelay::of (std::max (2.0f, static_cast<float> (referenceLength) * m)); };
    modulatedLength = static_cast<float> (reference.modulatedAllpass) * m;
    delay1Length = scaled (reference.delay1);
    allpass2Length = scaled (reference.allpass2);
    delay2Length = scaled (reference.delay2);
}

float PlateCharacter::TankHalf::process (float input, float modulation, float allpassCoefficient, float decayGain) noexcept
{
    const auto swung = modulatedAllpass.cubic (std::max (2.0f, modulatedLength + modulation));
    const auto diffused = Allpass::step (modulatedAllpass, input, swung, -allpassCoefficient);

    const auto delayed = delay1.cubic (delay1Length);
    delay1.push (diffused);

    const auto damped = decayGain * damping.lowpass (delayed);
    const auto smeared = Allpass::step (allpass2, damped, allpass2.cubic (allpass2Length), secondAllpassCoefficient);

    const auto out = delay2.cubic (delay2Length);
    delay2.push (smeared);
    return out;
}

const RingBuffer& PlateCharacter::TankHalf::line (PlateTank::Line which) const noexcept
{
    switch (which)
    {
        case PlateTank::Line::leftAllpass2:
        case PlateTank::Line::rightAllpass2:
            return allpass2;
        case PlateTank::Line::leftDelay2:
        case PlateTank::Line::rightDelay2:
            return delay2;
        case PlateTank::Line::leftDelay1:
        case PlateTank::Line::rightDelay1:
        default:
            return delay1;
    }
}

void PlateCharacter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto ratio = sampleRate / PlateTank::referenceRate;

    // Tank lines hold the Hall scale (0.9) with 50 % to spare for the largest size.
    const auto headroom = ratio * 0.9 * 1.5 + 0.01;
    left.prepare (headroom);
    right.prepare (headroom);

    for (size_t k = 0; k < diffusers.size(); ++k)
        diffusers[k].prepare (ringLength (PlateTank::inputDiffusers[k], ratio, 16));
    preDelay.prepare (floorToInt (0.02 * sampleRate) + 16);

    for (auto& f : lowCut)
        f.reset();
    bandwidth.reset();
    phase = 0.0;
    updateCoefficients();
}

void PlateCharacter::setParameters (int newSizeClass, float size01, float dampingHz)
{
    sizeClass = newSizeClass;
    if (glides.setTargets (size01, dampingHz))
        updateCoefficients();
}

void PlateCharacter::reset()
{
    left.clear();
    right.clear();
    for (auto& d : diffusers)
        d.clear();
    preDelay.clear();
    for (auto& f : lowCut)
        f.reset();
    bandwidth.reset();
    phase = 0.0;

    glides.jumpToTargets();
    updateCoefficients();
}

void PlateCharacter::updateCoefficients()
{
    const auto cls = static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass));
    const auto& s = ReverbCharDetail::tuning[cls];
    const auto& t = tunings[static_cast<size_t> (variant - 1)];
    const auto z = glides.size.value();
    const auto fs = static_cast<float> (sampleRate);

    rateFactor = static_cast<float> (sampleRate / PlateTank::referenceRate);
    tankLengthFactor = rateFactor * PlateTank::tankScale[cls] * ReverbCharDetail::lengthScale (s, z) / ReverbCharDetail::lengthScale (s, 0.45f);

    excursion = rateFactor * t.excursion;
    phaseStep = twoPi * static_cast<double> (t.modulationHz) / sampleRate;

    bandwidth.setCutoff (std::min (0.45f * fs, t.bandwidthHz), fs);
    const auto dampingHz = glides.damping.value() * s.dampingScale * t.dampingMultiplier;
    left.damping.setCutoff (dampingHz, fs);
    right.damping.setCutoff (dampingHz, fs);
    for (auto& f : lowCut)
        f.setCutoff (s.lowCutHz, fs);

    preDelayLength = std::max (1, floorToInt (static_cast<double> (s.earlyDelayMs) * 0.5 / 1000.0 * sampleRate));

    // The decay gain is applied twice per tank half, so each application covers half of it.
    const auto halfPassSeconds = tankLengthFactor * static_cast<float> (PlateTank::halfLength) / fs * 0.5f;
    const auto decayTime = ReverbCharDetail::decayTime (s, z) * ReverbCharDetail::rtMulPlate[cls][static_cast<size_t> (variant - 1)];
    decay = std::pow (10.0f, -3.0f * halfPassSeconds / decayTime);

    left.setLengths (tankLengthFactor);
    right.setLengths (tankLengthFactor);

    // The input diffusers follow the sample rate only, not the size or the size class.
    for (size_t k = 0; k < diffuserLengths.size(); ++k)
        diffuserLengths[k] = std::max (1, floorToInt (PlateTank::inputDiffusers[k] * static_cast<double> (rateFactor)));

    for (size_t k = 0; k < leftTapDelays.size(); ++k)
    {
        leftTapDelays[k] = std::max (1, floorToInt (PlateTank::leftTaps[k].position * static_cast<double> (tankLengthFactor)));
        rightTapDelays[k] = std::max (1, floorToInt (PlateTank::rightTaps[k].position * static_cast<double> (tankLengthFactor)));
    }
}

float PlateCharacter::tapSum (const Taps& taps, const std::array<int, 7>& delays) const noexcept
{
    float sum = 0.0f;
    for (size_t k = 0; k < taps.size(); ++k)
    {
        const auto which = taps[k].line;
        const auto& half = which <= PlateTank::Line::leftDelay2 ? left : right;
        sum += taps[k].sign * half.line (which).at (delays[k]);
    }
    return sum;
}

bool PlateCharacter::settle() noexcept
{
    bool settled = left.settle();
    settled = right.settle() && settled;
    for (auto& d : diffusers)
        settled = d.settle() && settled;
    settled = preDelay.settle() && settled;
    for (auto& f : lowCut)
        settled = f.settle() && settled;
    return bandwidth.settle() && settled;
}

void PlateCharacter::advanceSilently (int numSamples)
{
    if (numSamples <= 0)
        return;
    if (glides.advance (numSamples, sampleRate))
        updateCoefficients();
    for (int i = 0; i < numSamples; ++i)
    {
        phase += phaseStep;
        if (phase > twoPi)
            phase -= twoPi;
    }
}

NADREL_WIDE_BUILD void PlateCharacter::process (float* leftSamples, float* rightSamples, int numSamples)
{
    if (numSamples <= 0)
        return;

    if (glides.advance (numSamples, sampleRate))
        updateCoefficients();

    const auto& t = tunings[static_cast<size_t> (variant - 1)];
    const std::array<float, 4> diffusion { t.diffusionFirstPair, t.diffusionFirstPair, t.diffusionSecondPair, t.diffusionSecondPair };

    for (int i = 0; i < numSamples; ++i)
    {
        const auto l = lowCut[0].highpass (leftSamples[i]);
        const auto r = lowCut[1].highpass (rightSamples[i]);

        preDelay.push (0.5f * (l + r));
        auto x = bandwidth.lowpass (preDelay.at (preDelayLength));

        for (size_t k = 0; k < diffusers.size(); ++k)
            x = Allpass::step (diffusers[k], x, diffusers[k].at (diffuserLengths[k]), diffusion[k]);

        phase += phaseStep;
        if (phase > twoPi)
            phase -= twoPi;
        const auto sine = static_cast<float> (std::sin (phase));
        const auto cosine = static_cast<float> (std::cos (phase));

        // Each half hears the other's previous output: the figure of eight.
        const auto leftOut = left.process (x + decay * right.output, sine * excursion, t.tankAllpass, decay);
        const auto rightOut = right.process (x + decay * left.output, cosine * excursion, t.tankAllpass, decay);
        left.output = leftOut;
        right.output = rightOut;

        leftSamples[i] = outputLevel * tapSum (PlateTank::leftTaps, leftTapDelays);
        rightSamples[i] = outputLevel * tapSum (PlateTank::rightTaps, rightTapDelays);
    }
}
