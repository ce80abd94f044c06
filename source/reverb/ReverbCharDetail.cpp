/*
 * Decay time interpolated geometrically between a size class's two table ends, and milliseconds
 * rounded to whole samples, never below one.
 */
#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

namespace ReverbCharDetail
{
float decayTime (const SizeClassTuning& s, float z) noexcept
{
    return s.decayAtSize0 * std::pow (s.decayAtSize1 / s.decayAtSize0, z);
}

int roundedSamples (float ms, double sampleRate) noexcept
{
    return std::max (1, static_cast<int> (std::lround (static_cast<double> (ms) * sampleRate / 1000.0)));
}
} // namespace ReverbCharDetail
