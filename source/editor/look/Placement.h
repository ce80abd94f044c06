#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Widgets
{
// Places a component at fractional design coordinates: whole-pixel bounds plus a translation
// by the fractions, so it draws exactly where the layout asks. The vertical fraction is kept
// as the component's "pixelOffsetY" so its text can still land on whole pixel rows.
void place (juce::Component& component, float x, float y, float w, float h);

// The vertical sub-pixel offset of the component now painting (0 outside any scope).
float currentOffsetY() noexcept;

// Opened first in every control's paint: makes the component's "pixelOffsetY" current for
// drawText until the scope ends, then restores the previous value.
class ScopedPixelOffset
{
public:
    explicit ScopedPixelOffset (const juce::Component& component);
    ~ScopedPixelOffset();

    ScopedPixelOffset (const ScopedPixelOffset&) = delete;
    ScopedPixelOffset& operator= (const ScopedPixelOffset&) = delete;

private:
    float previous;
};
} // namespace Widgets
