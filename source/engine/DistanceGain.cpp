#include "engine/DistanceGain.h"

#include "dsp/LevelMath.h"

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

// How much of the distance is visible for the track's level (0 at -66 dB, 1 from -54 dB).
// A track clearly inside or outside that range needs no logarithm: the margins are far
// larger than any rounding, so the result is the same.
float presenceOf (float level) noexcept
{
    if (level >= 0.0021f) // -53.6 dB
        return 1.0f;
    if (level <= 0.00049f) // -66.2 dB
        return 0.0f;
    const auto presenceDb = LevelMath::gainToDb (level, presenceFloorDb) - quietestPresentDb;
    return juce::jlimit (0.0f, 1.0f, presenceDb / presenceRangeDb);
}

// How far an attack stands out, 0 to 1: the fast envelope's level above the slow one's,
// 12 dB counting as 1. Above the -100 dB floors that difference is the level of their ratio,
// one logarithm instead of two; a fast envelope not above the slow one is no attack at all.
float attackOf (float fast, float slow) noexcept
{
    const auto a = fast + transientOffset;
    const auto b = slow + transientOffset;
    if (a <= b)
        return 0.0f;

    constexpr float aboveFloor = 1.0001e-5f; // -99.999 dB
    const auto difference = b > aboveFloor ? LevelMath::gainToDb (a / b, 0.0f)
                                           : LevelMath::gainToDb (a, transientFloorDb) - LevelMath::gainToDb (b, transientFloorDb);
    return juce::jmin (difference, attackRangeDb) / attackRangeDb;
}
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

    const auto visibleDistance = presenceOf (presenceLevel) * distance;
    const auto attack = attackOf (fast, slow);

    highBandGain = LevelMath::dbToGain (-highBandLossDb * distance, silentGainDb);
    overallGain = LevelMath::dbToGain (-overallLossDb * distance - attackLossDb * distance * attack, silentGainDb);
    return visibleDistance;
}

bool DistanceGain::settle() noexcept
{
    bool settled = toneSplit[0].settle();
    settled = toneSplit[1].settle() && settled;
    for (auto* follower : { &fastTransient, &slowTransient, &presence })
        settled = follower->settle() && settled;
    return settled;
}
