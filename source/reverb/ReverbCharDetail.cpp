#include "reverb/ReverbCharDetail.h"

#include <cmath>

namespace ReverbCharDetail
{
float decayTime (const SizeClassSpec& s, float z) noexcept
{
    return s.decayAtSize0 * std::pow (s.decayAtSize1 / s.decayAtSize0, z);
}
} // namespace ReverbCharDetail
