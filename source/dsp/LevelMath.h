#pragma once

#include <algorithm>
#include <cmath>

// Decibel conversions for the per-sample paths: the natural logarithm and exponential in
// double precision instead of log10 and pow in single precision. They cost about half as
// much and land within a unit or two in the last place of juce::Decibels (the same
// definitions), usually closer to the exact value than it does.
namespace LevelMath
{
constexpr double decibelsPerNeper = 8.6858896380650365;  // 20 / ln 10
constexpr double nepersPerDecibel = 0.11512925464970229; // ln 10 / 20

// 20 · log10 (gain), never below floorDb; floorDb for a gain of 0 or less.
inline float gainToDb (float gain, float floorDb) noexcept
{
    return gain > 0.0f ? std::max (floorDb, static_cast<float> (std::log (static_cast<double> (gain)) * decibelsPerNeper)) : floorDb;
}

// 10 · log10 (ratio) of two powers (ratio > 0).
inline float powerRatioToDb (float ratio) noexcept
{
    return static_cast<float> (std::log (static_cast<double> (ratio)) * (0.5 * decibelsPerNeper));
}

// 10^(dB / 20).
inline float dbToGain (float decibels) noexcept
{
    return static_cast<float> (std::exp (static_cast<double> (decibels) * nepersPerDecibel));
}

// The same, 0 for levels at or below silentDb.
inline float dbToGain (float decibels, float silentDb) noexcept
{
    return decibels > silentDb ? dbToGain (decibels) : 0.0f;
}
} // namespace LevelMath
