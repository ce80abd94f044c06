#include "editor/FocusBand.h"

#include <algorithm>
#include <cmath>

namespace FocusBand
{
float displayStep (float hz) { return hz < 999.5f ? 1.0f : (hz < 9995.0f ? 10.0f : 100.0f); }

float snapToDisplay (float hz)
{
    const auto step = displayStep (hz);
    return std::round (hz / step) * step; // std::round: halves away from zero
}

float constrainLow (float requestedHz, float currentHighHz)
{
    const auto high = snapToDisplay (currentHighHz);
    // one step of the grid just below the high edge
    const auto stepBelow = high <= 1000.0f ? 1.0f : (high <= 10000.0f ? 10.0f : 100.0f);
    return std::min (snapToDisplay (high - stepBelow), snapToDisplay (requestedHz));
}

float constrainHigh (float requestedHz, float currentLowHz)
{
    const auto low = snapToDisplay (currentLowHz);
    return std::max (snapToDisplay (low + displayStep (low)), snapToDisplay (requestedHz));
}
} // namespace FocusBand
