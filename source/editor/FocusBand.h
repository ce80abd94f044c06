#pragma once

// The focus band's two edges are edited on the grid on which frequencies are displayed
// (1 Hz below 1 kHz, 10 Hz below 10 kHz, 100 Hz above), and always stay at least one displayed
// step apart, so the read-outs can never show a low edge at or above the high one.
namespace FocusBand
{
float displayStep (float hz);
float snapToDisplay (float hz);
// The low edge asked for, kept below the current high edge.
float constrainLow (float requestedHz, float currentHighHz);
// The high edge asked for, kept above the current low edge.
float constrainHigh (float requestedHz, float currentLowHz);
} // namespace FocusBand
