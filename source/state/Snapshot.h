#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// The normalised values (0 to 1) of every parameter that undo, slots and presets cover, in the
// processor's parameter order without bypass and listen.
using Snapshot = std::vector<float>;

namespace Snapshots
{
// Equal sizes and every value within the tolerance.
inline bool nearlyEqual (const Snapshot& a, const Snapshot& b, float tolerance)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > tolerance)
            return false;
    return true;
}
} // namespace Snapshots
