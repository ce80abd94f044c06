/*
 * Renders a Meter of fixed size into an image and checks the colour of single pixels in one column
 * of its bar, row by row, for given level, peak and clip readings. Further checks show that the
 * clip mark stays latched across later readings until the meter is clicked. Expected colours come
 * from Tokens::Colour.
 */
#include "editor/look/Tokens.h"
#include "editor/widgets/Meter.h"
#include "support/UiEvents.h"
#include "support/WidgetImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace C = Tokens::Colour;

// A meter 20 wide: its bar's inside spans x 7 to 13; the well y 1 (0 dB) to 41 (-60 dB).
constexpr int barColumn = 9;
// Far below the -60 dB bottom of the well, for cases that leave the level or the peak out.
constexpr float silence = -100.0f;

struct Row
{
    int y;
    juce::Colour colour;
};

struct Case
{
    const char* what;
    float level;
    float peak;
    bool clip;
    std::vector<Row> rows;
};

TEST (Meter, DrawsLevelPeakAndClipInTheirColours)
{
    // The well maps 0 dB to y 1 and -60 dB to y 41, 40 rows over 60 dB, so -3 dB reaches y 3
    // (amber at 3 and 4, green from 5). A peak of -29.25 dB falls at y 20.5 and is drawn on row
    // 21.
    const Case cases[] = {
        { "-3 dB: green up to y 5, amber above", -3.0f, silence, false,
          { { 2, C::bgDisplay }, { 3, C::amber }, { 4, C::amber }, { 5, C::green }, { 40, C::green } } },
        { "+1 dB: the top segment red", 1.0f, silence, false, { { 1, C::red }, { 4, C::red }, { 5, C::green } } },
        { "0 dB counts as full scale", 0.0f, silence, false, { { 1, C::red }, { 5, C::green } } },
        { "-6 dB: green only", -6.0f, silence, false, { { 4, C::bgDisplay }, { 5, C::green } } },
        { "a peak at exactly -60 dB draws nothing", silence, -60.0f, false, { { 40, C::bgDisplay }, { 41, C::lineSubtle } } },
        { "a peak at -59.9 dB sits on the bottom row", silence, -59.9f, false, { { 41, C::textPrimary } } },
        { "a peak half-way between rows rounds down the meter", silence, -29.25f, false,
          { { 20, C::bgDisplay }, { 21, C::textPrimary } } },
        { "a peak at full scale is red", silence, 0.0f, false, { { 1, C::red }, { 2, C::bgDisplay } } },
        { "clip mark", silence, silence, true, { { 1, C::red }, { 3, C::red }, { 4, C::bgDisplay } } },
    };

    for (const auto& c : cases)
    {
        Widgets::Meter meter ("IN");
        meter.setSize (20, 58);
        meter.setReading (c.level, c.peak, c.clip);
        const auto image = renderWidget (meter);
        for (const auto& row : c.rows)
            EXPECT_EQ (image.getPixelAt (barColumn, row.y), row.colour) << c.what << ", y " << row.y;
        // Column 5 lies left of the bar's inside (x 7 to 13), so it must stay the panel colour.
        EXPECT_EQ (image.getPixelAt (5, 20), C::bgPanel) << "nothing beside the bar";
    }
}

TEST (Meter, ClipMarkLatchesUntilClicked)
{
    Widgets::Meter meter ("OUT");
    meter.setSize (20, 58);
    // The meter takes no keyboard focus, and its title is the label followed by " level".
    EXPECT_FALSE (meter.getWantsKeyboardFocus());
    EXPECT_EQ (meter.getTitle(), "OUT level");

    meter.setReading (-1.0f, -0.5f, true);
    meter.setReading (-20.0f, -0.5f, false);
    EXPECT_TRUE (meter.isClipped()) << "later frames without a clip keep the mark";

    // A click inside the meter clears the latch, and row 2, red while clipped, shows the display
    // background again.
    UiEvents::click (meter, { 10.0f, 50.0f });
    EXPECT_FALSE (meter.isClipped());
    EXPECT_EQ (renderWidget (meter).getPixelAt (barColumn, 2), C::bgDisplay);
}
} // namespace
