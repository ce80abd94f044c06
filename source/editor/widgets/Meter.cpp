/*
 * Draws a level meter in a fixed 40-pixel well, linear in dB, with a peak line and a latched clip
 * mark. setReading stores the values, paint reads only the stored fields, and a click inside the
 * meter clears the latch.
 */
#include "editor/widgets/Meter.h"

#include "editor/look/Fonts.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"

#include <algorithm>
#include <cmath>

namespace Widgets
{
namespace C = Tokens::Colour;

namespace
{
// The well: 40 pixels from y 1 (0 dB) down to y 41 (-60 dB), 6 wide inside an 8-wide outline.
constexpr float barWidth = 8.0f;
constexpr float wellTop = 1.0f;
constexpr float wellBottom = 41.0f;
constexpr float floorDb = -60.0f;
constexpr float warningDb = -6.0f;
constexpr float clipMarkHeight = 3.0f;

// Linear in dB and clamped to the well: -30 dB gives 41 - 40 * 30 / 60 = 21, and -6 dB gives 41 -
// 40 * 54 / 60 = 5.
float yFor (float db)
{
    if (db < floorDb)
        return wellBottom;
    if (db > 0.0f)
        return wellTop;
    return wellBottom - (wellBottom - wellTop) * (db - floorDb) / -floorDb;
}
} // namespace

Meter::Meter (const juce::String& meterName) : name (meterName)
{
    setTitle (name + " level");
    setWantsKeyboardFocus (false);
}

void Meter::setReading (float levelDb, float peakDb, bool clippedNow)
{
    // Once set, clip stays set here; only mouseUp clears it, so a later reading with clippedNow
    // false keeps the mark.
    const auto clipped = clip || clippedNow;
    if (levelDb == level && peakDb == peak && clipped == clip)
        return;
    level = levelDb;
    peak = peakDb;
    clip = clipped;
    repaint();
}

void Meter::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto w = (float) getWidth();
    const auto barX = (w - barWidth) / 2.0f;
    const auto innerX = barX + 1.0f;
    const auto innerWidth = barWidth - 2.0f;

    g.setColour (C::lineSubtle);
    g.drawRoundedRectangle (barX + 0.5f, 0.5f, barWidth - 1.0f, wellBottom, 1.0f, 1.0f);
    g.setColour (C::bgDisplay);
    g.fillRect (innerX, wellTop, innerWidth, wellBottom - wellTop);

    if (level > floorDb)
    {
        const auto y = yFor (level);
        const auto warningY = yFor (warningDb);
        // The green part never rises above the -6 dB line; any level above that line is drawn over
        // it in amber, or in red at 0 dB or more.
        const auto greenTop = std::max (y, warningY);
        g.setColour (C::green);
        g.fillRect (innerX, greenTop, innerWidth, wellBottom - greenTop);
        if (y < warningY)
        {
            g.setColour (level >= 0.0f ? C::red : C::amber);
            g.fillRect (innerX, y, innerWidth, warningY - y);
        }
    }

    if (peak > floorDb)
    {
        g.setColour (peak >= 0.0f ? C::red : C::textPrimary);
        // Rounding puts the one-pixel peak line on a whole pixel row.
        g.fillRect (innerX, std::round (yFor (peak)), innerWidth, 1.0f);
    }

    if (clip)
    {
        g.setColour (C::red);
        g.fillRect (innerX, wellTop, innerWidth, clipMarkHeight);
    }

    drawText (g, name, Fonts::bold (10.0f, 0.06f), C::textSecondary, { 0.0f, 45.0f, w, 13.0f },
              juce::Justification::centred);
}

void Meter::mouseUp (const juce::MouseEvent& event)
{
    // Only a release inside the bounds clears a latched clip, so pressing, dragging off the meter
    // and letting go keeps the mark.
    if (! getLocalBounds().toFloat().contains (event.position) || ! clip)
        return;
    clip = false;
    repaint();
}
} // namespace Widgets
