#pragma once

#include <algorithm>
#include <array>

// Tuning shared by every reverb character, one row per size class (0 Room, 1 Chamber,
// 2 Hall). The engines take their decay and tone from here.
namespace ReverbCharDetail
{
struct SizeClassTuning
{
    float decayAtSize0;      // seconds
    float decayAtSize1;      // seconds
    float lengthScaleAtSize0;
    float earlyDelayMs;
    float earlyReflectionGain;
    float lowCutHz;
    float dampingScale;      // multiplies the damping frequency
    float makeUpGain;
};

inline constexpr std::array<SizeClassTuning, 3> tuning { {
    { 0.3f, 1.0f, 0.55f, 12.0f, 0.373f, 160.0f, 0.9f, 2.08f },
    { 0.6f, 2.0f, 0.60f, 15.0f, 0.423f, 120.0f, 1.0f, 1.88f },
    { 1.2f, 4.0f, 0.55f, 20.0f, 0.460f, 90.0f, 1.0f, 1.78f },
} };

inline constexpr int clampSizeClass (int sizeClass) noexcept { return std::clamp (sizeClass, 0, 2); }

inline const SizeClassTuning& row (int sizeClass) noexcept { return tuning[static_cast<size_t> (clampSizeClass (sizeClass))]; }

// Decay-time multipliers that make each engine's measured decay match the table.
inline constexpr std::array<float, 3> rtMulComb { 0.641f, 0.769f, 0.706f };
inline constexpr std::array<std::array<float, 2>, 3> rtMulPlate { { { 0.491f, 0.509f }, { 0.625f, 0.649f }, { 0.608f, 0.616f } } };
inline constexpr std::array<float, 3> rtMulVelvet { 0.799f, 0.846f, 0.798f };

// Length scale at size z: grows linearly from the size-0 scale to 1.
inline float lengthScale (const SizeClassTuning& s, float z) noexcept { return (1.0f - s.lengthScaleAtSize0) * z + s.lengthScaleAtSize0; }

// Decay time at size z, interpolated geometrically between the two table ends.
float decayTime (const SizeClassTuning& s, float z) noexcept;

// A duration in whole samples, rounded with halves away from zero, at least 1.
int roundedSamples (float ms, double sampleRate) noexcept;
} // namespace ReverbCharDetail
