#include "engine/DistanceGain.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace
{
// At full distance: 4 dB quieter, 9 dB less above the tone split, and up to 6 dB more
// while an attack stands 12 dB or more above the track's recent level.
constexpr float overallLossDb = 4.0f;
constexpr float highBandLossDb = 9.0f;
constexpr float attackLossDb = 6.0f;
constexpr float attackRangeDb = 12.0f;

constexpr float transientFloorDb = -100.0f;
constexpr float transientOffset = 0.000000001f;

// The visible distance fades in between -66 and -54 dB of track level: a silent track
// cannot be heard moving, so the editor should not draw it moving.
constexpr float presenceFloorDb = -120.0f;
constexpr float quietestPresentDb = -66.0f;
constexpr float presenceRangeDb = 12.0f;

// Gains at or below -100 dB count as silence.
constexpr float silentGainDb = -100.0f;
} // namespace

void DistanceGain::prepare (double sampleRate) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    for (auto& split : toneSplit)
        split.setCutoff (juce::jmin (0.45f * fs, toneSplitHz), fs);
    fastTransient.setTimes (0.0005f, 0.060f, fs);
    slowTransient.setTimes (0.020f, 0.060f, fs);
    presence.setTimes (0.001f, 0.300f, fs);
}

void DistanceGain::reset() noexcept
{
    for (auto& split : toneSplit)
        split.reset();
    fastTransient.reset();
    slowTransient.reset();
    presence.reset();
    highBandGain = overallGain = 1.0f;
}

float DistanceGain::update (float trackPeak, float distance) noexcept
{
    const auto presenceLevel = presence.process (trackPeak);
    const auto fast = fastTransient.process (trackPeak);
    const auto slow = slowTransient.process (trackPeak);

    // Standing in front (no voice, the usual case) the gains are exactly 1 and nothing is
    // visible, whatever the levels say: skip the logarithms and powers.
    if (distance <= 0.0f)
    {
        highBandGain = overallGain = 1.0f;
        return 0.0f;
    }

    const auto presenceDb = juce::Decibels::gainToDecibels (presenceLevel, presenceFloorDb) - quietestPresentDb;
    const auto visibleDistance = juce::jlimit (0.0f, 1.0f, presenceDb / presenceRangeDb) * distance;

    const auto fastDb = juce::Decibels::gainToDecibels (fast + transientOffset, transientFloorDb);
    const auto slowDb = juce::Decibels::gainToDecibels (slow + transientOffset, transientFloorDb);
    const auto attack = fastDb - slowDb < 0.0f ? 0.0f : juce::jmin (fastDb - slowDb, attackRangeDb) / attackRangeDb;

    highBandGain = juce::Decibels::decibelsToGain (-highBandLossDb * distance, silentGainDb);
    overallGain = juce::Decibels::decibelsToGain (-overallLossDb * distance - attackLossDb * distance * attack, silentGainDb);
    return visibleDistance;
}
