/*
 * Checks editor geometry and value handling that need no display: window sizes per scale, snapping
 * of stored scales, header and footer layout from measured widths, the focus band's edge
 * constraints and the level meter's ballistics.
 */
#include "editor/EditorLayout.h"
#include "editor/FocusBand.h"
#include "editor/MeterBallistics.h"
#include "state/Settings.h"

#include <gtest/gtest.h>

namespace
{
// Width is 720 times the scale and the closed height 452 times it; opening the panel adds 96 times
// the scale, e.g. 1.5 gives 678 closed and 822 open.
TEST (EditorWindow, SizesForEveryScaleOpenAndClosed)
{
    const struct
    {
        double scale;
        juce::Point<int> closed, open;
    } sizes[] = {
        { 0.75, { 540, 339 }, { 540, 411 } },   { 1.0, { 720, 452 }, { 720, 548 } },
        { 1.25, { 900, 565 }, { 900, 685 } },   { 1.5, { 1080, 678 }, { 1080, 822 } },
        { 2.0, { 1440, 904 }, { 1440, 1096 } },
    };
    for (auto& s : sizes)
    {
        EXPECT_EQ (EditorLayout::windowSize (s.scale, false), s.closed) << s.scale;
        EXPECT_EQ (EditorLayout::windowSize (s.scale, true), s.open) << s.scale;
    }
}

// Stored text close to an offered scale snaps to it (1.004 to 1.0, 1.995 to 2.0); anything else,
// including 1.3, 0.5, non-numbers, empty text and a missing key, falls back to 1.0.
TEST (EditorWindow, StoredScalesSnapToTheOfferedSizes)
{
    const std::pair<const char*, double> cases[] = {
        { "1.004", 1.0 }, { "1.3", 1.0 }, { "0.755", 0.75 }, { "1.5", 1.5 }, { "1.995", 2.0 },
        { "0.5", 1.0 },   { "abc", 1.0 }, { "", 1.0 },
    };
    for (auto [stored, expected] : cases)
    {
        juce::PropertySet settings;
        settings.setValue (Settings::scaleKey, stored);
        EXPECT_EQ (Settings::windowScale (settings), expected) << stored;
    }
    EXPECT_EQ (Settings::windowScale (juce::PropertySet {}), 1.0);
}

// The bypass button's right edge stays at 668 however wide its label is, so a label 50 wider moves
// undo, redo and A/B left by exactly 50.
TEST (EditorWindow, HeaderMovesLeftByTheBypassLabelsGrowth)
{
    const auto on = EditorLayout::header (20.0f);
    const auto bypassed = EditorLayout::header (70.0f);
    EXPECT_EQ (on.bypassX + on.bypassWidth, 668.0f);
    EXPECT_EQ (bypassed.bypassX + bypassed.bypassWidth, 668.0f);
    const auto growth = bypassed.bypassWidth - on.bypassWidth;
    EXPECT_EQ (growth, 50.0f);
    EXPECT_EQ (on.undoX - bypassed.undoX, growth);
    EXPECT_EQ (on.redoX - bypassed.redoX, growth);
    EXPECT_EQ (on.abX - bypassed.abX, growth);
    EXPECT_EQ (on.redoX - on.undoX, 26.0f);
    EXPECT_EQ (on.bypassX - (on.redoX + 24.0f), 16.0f); // the gap between redo and bypass
}

// The expected positions are fixed offsets plus widths derived from the arguments, e.g. dividerX =
// 152 + 95 + 12 = 259 and the input meter 13 beyond that.
TEST (EditorWindow, FooterFollowsTheMeasuredWidths)
{
    const auto f = EditorLayout::footer (60.2f, 12.0f, 20.0f, 90.0f, 50.0f);
    EXPECT_EQ (f.autoGainWidth, 95.0f);
    EXPECT_EQ (f.dividerX, 152.0f + 95.0f + 12.0f);
    EXPECT_EQ (f.inputMeterX, f.dividerX + 13.0f);
    EXPECT_FLOAT_EQ (f.outputMeterX, f.inputMeterX + 12.6f + 6.0f);
    EXPECT_EQ (f.logoX, 708.0f - 91.0f - 7.0f - 46.0f);
    EXPECT_EQ (f.advancedLinkX + f.advancedLinkWidth, f.logoX - 12.0f);
    EXPECT_EQ (EditorLayout::footer (1.0f, 2.0f, 3.0f, 4.0f, 5.0f).inputMeterWidth, 8.0f); // never narrower than the bar
    // The footer drops 96 when the panel opens, the same difference as the window heights at scale
    // 1.
    EXPECT_EQ (EditorLayout::footerTop (false), 384.0f);
    EXPECT_EQ (EditorLayout::footerTop (true), 480.0f);
}

// Each constrained edge is snapped to its displayed precision and kept one displayed step from the
// other; the cases show a step of 1 below 1000 (999 under 1000), 10 from 1000 (9990 under 10000,
// 1234.5 to 1230) and 100 at 20000 (20100).
TEST (EditorFocusBand, EdgesStayOneDisplayedStepApart)
{
    const struct
    {
        float requested, other, low, high;
    } cases[] = {
        // requested low, current high → low;  requested high, current low → high
        { 2000.0f, 1000.0f, 999.0f, 2000.0f },
        { 999.0f, 999.0f, 998.0f, 1000.0f },
        { 20000.0f, 10000.0f, 9990.0f, 20000.0f },
        { 9990.0f, 9990.0f, 9980.0f, 10000.0f },
        { 120.4f, 5000.0f, 120.0f, 5010.0f },
        { 1234.5f, 20000.0f, 1230.0f, 20100.0f },
    };
    for (auto& c : cases)
    {
        EXPECT_EQ (FocusBand::constrainLow (c.requested, c.other), c.low) << c.requested << " under " << c.other;
        EXPECT_EQ (FocusBand::constrainHigh (c.requested, c.other), c.high) << c.requested << " over " << c.other;
    }
    EXPECT_EQ (FocusBand::snapToDisplay (999.4f), 999.0f);
    EXPECT_EQ (FocusBand::snapToDisplay (999.5f), 1000.0f);
    EXPECT_EQ (FocusBand::snapToDisplay (9995.0f), 10000.0f);
}

// Level rises at once (0.5 is -6.02 dB) and falls 20 dB per 0.3 s, so 0.15 s takes 10 dB; a longer
// gap counts as 0.2 s, 13.33 dB, taking -16.02 to -29.35. The peak holds 1.5 s, then takes the
// reading (0.01 is -40 dB); only exactly 1.0 clips, for that frame alone.
TEST (EditorMeters, RiseAtOnceFallTwentyDbPerPointThreeSecondsHoldPeaksAndSeeClips)
{
    MeterBallistics m;
    m.update (0.5f, 10.0); // first frame: no fall at all
    EXPECT_NEAR (m.levelDb, -6.02f, 0.01f);
    EXPECT_NEAR (m.peakDb, -6.02f, 0.01f);

    m.update (0.0f, 10.15);
    EXPECT_NEAR (m.levelDb, -16.02f, 0.01f); // 0.15 s: 10 dB
    m.update (0.0f, 11.0);
    EXPECT_NEAR (m.levelDb, -29.35f, 0.01f); // the gap is capped at 0.2 s
    EXPECT_NEAR (m.peakDb, -6.02f, 0.01f);   // still held

    m.update (0.01f, 11.49);
    EXPECT_NEAR (m.peakDb, -6.02f, 0.01f);
    m.update (0.01f, 11.51); // more than 1.5 s since the peak was set: it takes the new value
    EXPECT_NEAR (m.peakDb, -40.0f, 0.01f);

    m.update (0.999f, 11.52);
    EXPECT_FALSE (m.clippedNow);
    m.update (1.0f, 11.53);
    EXPECT_TRUE (m.clippedNow);
    m.update (0.0f, 11.54);
    EXPECT_FALSE (m.clippedNow);
    EXPECT_EQ (MeterBallistics {}.levelDb, -100.0f);
}
} // namespace
