#pragma once

#include <array>

// The figure-of-eight plate tank shared by the Halo engine and the two plate characters:
// reference delay lengths in samples at 29761 Hz and the published output taps.
namespace PlateTank
{
inline constexpr double referenceRate = 29761.0;

inline constexpr std::array<int, 4> inputDiffusers { 142, 107, 379, 277 };

struct Half
{
    int modulatedAllpass;
    int delay1;
    int allpass2;
    int delay2;
};

inline constexpr Half left { 672, 4453, 1800, 3720 };
inline constexpr Half right { 908, 4217, 2656, 3163 };

// Length of one tank half in reference samples (672 + 4453 + 1800 + 3720).
inline constexpr int halfLength = 10645;

// Tank scale by size class (Room, Chamber, Hall).
inline constexpr std::array<float, 3> tankScale { 0.42f, 0.62f, 0.9f };

enum class Line
{
    leftDelay1,
    leftAllpass2,
    leftDelay2,
    rightDelay1,
    rightAllpass2,
    rightDelay2
};

struct Tap
{
    float sign;
    int position; // reference samples behind the line's write position
    Line line;
};

// Each output reads mostly the opposite half of the tank.
inline constexpr std::array<Tap, 7> leftTaps { {
    { +1.0f, 266, Line::rightDelay1 },
    { +1.0f, 2974, Line::rightDelay1 },
    { -1.0f, 1913, Line::rightAllpass2 },
    { +1.0f, 1996, Line::rightDelay2 },
    { -1.0f, 1990, Line::leftDelay1 },
    { -1.0f, 187, Line::leftAllpass2 },
    { -1.0f, 1066, Line::leftDelay2 },
} };

inline constexpr std::array<Tap, 7> rightTaps { {
    { +1.0f, 353, Line::leftDelay1 },
    { +1.0f, 3627, Line::leftDelay1 },
    { -1.0f, 1228, Line::leftAllpass2 },
    { +1.0f, 2673, Line::leftDelay2 },
    { -1.0f, 2111, Line::rightDelay1 },
    { -1.0f, 335, Line::rightAllpass2 },
    { -1.0f, 121, Line::rightDelay2 },
} };
} // namespace PlateTank
