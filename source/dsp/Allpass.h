#pragma once

#include "dsp/RingBuffer.h"

// Schroeder allpass step on a delay line. `delayed` is the value the caller read from the
// line (at whatever length, integer or interpolated); w = x + a · v goes in, v − a · w comes
// out. A negative coefficient gives the opposite sign convention of the plate tanks.
namespace Allpass
{
inline float step (RingBuffer& line, float x, float delayed, float coefficient) noexcept
{
    const auto w = x + coefficient * delayed;
    line.push (w);
    return delayed - coefficient * w;
}
} // namespace Allpass
