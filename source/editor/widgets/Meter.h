#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Widgets
{
// A thin vertical level bar (IN, OUT) over its name: green, amber in the top 6 dB, red at full
// scale, a white line holding the last peak and a red clip mark that stays until clicked.
// The editor does the ballistics and hands the meter what to show every frame.
class Meter : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Meter (const juce::String& name);

    // Level and peak-hold in dB; clippedNow latches the clip mark, which only a click clears.
    // Repaints when anything shown changed.
    void setReading (float levelDb, float peakDb, bool clippedNow);

    float getLevel() const noexcept { return level; }
    float getPeak() const noexcept { return peak; }
    bool isClipped() const noexcept { return clip; }

    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent& event) override;

private:
    juce::String name;
    float level = -100.0f;
    float peak = -100.0f;
    bool clip = false;
};
} // namespace Widgets
