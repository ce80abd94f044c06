#include "editor/graph/Graph.h"
#include "editor/graph/GraphScales.h"
#include "editor/look/Tokens.h"
#include "state/StateFixture.h"

#include <cmath>

namespace
{
namespace C = Tokens::Colour;
namespace S = GraphScales;

TEST (GraphScales, LanesAndTimeAxis)
{
    // the level lane: -60 dB and below on the floor, 0 dB and above at the top
    for (auto [decibels, y] : { std::pair { -120.0f, 58.0f }, { -60.0f, 58.0f }, { -30.0f, 36.0f }, { 0.0f, 14.0f },
                                { 6.0f, 14.0f } })
        EXPECT_FLOAT_EQ (S::levelY (decibels), y) << decibels;

    // the distance lane grows downwards from the divider, clamped to its two ends
    for (auto [distance, y] : { std::pair { -0.5f, 74.0f }, { 0.0f, 74.0f }, { 0.5f, 101.0f }, { 1.0f, 128.0f },
                                { 2.0f, 128.0f } })
        EXPECT_FLOAT_EQ (S::distanceY (distance), y) << distance;

    // the threshold sits on whole rows, halves rounded down the screen
    EXPECT_FLOAT_EQ (S::levelY (-29.318182f), 35.5f);
    EXPECT_FLOAT_EQ (S::thresholdY (-29.318182f), 36.0f);
    EXPECT_FLOAT_EQ (S::thresholdY (-18.0f), 27.0f);  // 27.2
    EXPECT_FLOAT_EQ (S::thresholdY (-100.0f), 58.0f);

    // the newest moment at the right edge, four seconds back at the left, even hours into a session
    const auto now = 36000.0;
    EXPECT_FLOAT_EQ (S::x (now, now), 418.0f);
    EXPECT_FLOAT_EQ (S::x (now, now - 1.0), 313.5f);
    EXPECT_FLOAT_EQ (S::x (now, now - 4.0), 0.0f);
    EXPECT_NEAR (S::x (now, now - 0.016), 418.0f - 1.672f, 1.0e-4f);
}

class GraphFixture : public StateFixture
{
protected:
    Graph graph { processor, state };

    void SetUp() override { graph.setBounds (0, 0, 420, 194); }

    // One editor frame after the audio thread has published these readings.
    void tick (double seconds, float levelDb, float distance, bool sidechain = true)
    {
        processor.sidechainLevelDb.store (levelDb);
        processor.duckPeak.store (distance);
        processor.sidechainActive.store (sidechain);
        graph.update (seconds);
    }

    const Graph::Sample& newest() const { return graph.history().back(); }
};

TEST_F (GraphFixture, CurvesRiseAtOnceAndFallWithA100msTimeConstant)
{
    tick (10.0, -20.0f, 0.8f);
    EXPECT_EQ (newest().level, -20.0f);
    EXPECT_EQ (newest().duck, 0.8f);
    EXPECT_EQ (processor.sidechainLevelDb.load(), -120.0f) << "the peak reading is taken and reset";
    EXPECT_EQ (processor.duckPeak.load(), 0.0f);

    // the audio thread reached a peak between frames: it shows, whatever the time since
    tick (10.016, -5.0f, 0.9f);
    EXPECT_EQ (newest().level, -5.0f);
    EXPECT_EQ (newest().duck, 0.9f);

    // one frame of 0.1 s after the peak closes the gap by 1 - 1/e
    const auto closed = 1.0 - std::exp (-1.0);
    tick (10.116, -120.0f, 0.0f);
    EXPECT_NEAR (newest().level, -5.0 - 115.0 * closed, 1.0e-3);
    EXPECT_NEAR (newest().duck, 0.9 - 0.9 * closed, 1.0e-6);

    // after a stall of two seconds the fall is that of 0.25 s, not a jump to the floor
    const auto levelBefore = newest().level;
    const auto duckBefore = newest().duck;
    const auto closedInQuarter = 1.0 - std::exp (-2.5);
    tick (12.116, -120.0f, 0.0f);
    EXPECT_NEAR (newest().level, levelBefore + (-120.0 - levelBefore) * closedInQuarter, 1.0e-3);
    EXPECT_NEAR (newest().duck, duckBefore * (1.0 - closedInQuarter), 1.0e-6);

    // a clock that steps back does not move the curves
    const auto held = newest().level;
    tick (12.0, -120.0f, 0.0f);
    EXPECT_EQ (newest().level, held);
}

TEST_F (GraphFixture, HistoryKeepsTheWindowPlusAMarginAndNeverFewerThanTwoSamples)
{
    auto t = 100.0;
    for (int frame = 0; frame < 600; ++frame, t += 0.016) // about ten seconds at 60 frames per second
        tick (t, -30.0f, 0.5f);
    const auto last = graph.history().back().time;
    const auto& history = graph.history();
    EXPECT_LT (history[0].time, last - 4.1) << "one sample lies beyond the margin, so the curves reach the left edge";
    EXPECT_GE (history[1].time, last - 4.1) << "and only one";
    EXPECT_LE (history.size(), 512u) << "the reserved room suffices at the editor's frame rate";

    tick (last + 30.0, -30.0f, 0.5f);
    EXPECT_EQ (graph.history().size(), 2u);
    tick (last + 60.0, -30.0f, 0.5f);
    ASSERT_EQ (graph.history().size(), 2u);
    EXPECT_EQ (graph.history()[0].time, last + 30.0);
}

TEST_F (GraphFixture, ModeAutoLabelAndThresholdFollowBypassSidechainAndAuto)
{
    processor.autoThresholdDb.store (-33.5f);
    set ("threshold", -18.0f);

    const struct
    {
        bool bypass, sidechain, thresholdAuto;
        int mode;
        bool label;
        float threshold;
    } cases[] = {
        { false, true, true, Graph::normal, true, -33.5f },      { false, true, false, Graph::normal, false, -18.0f },
        { false, false, true, Graph::noSidechain, false, -33.5f }, { true, true, true, Graph::bypassed, false, -33.5f },
        { true, false, true, Graph::bypassed, false, -33.5f },   { true, false, false, Graph::bypassed, false, -18.0f },
    };
    auto t = 1.0;
    for (const auto& c : cases)
    {
        set ("bypass", c.bypass ? 1.0f : 0.0f);
        set ("thresholdAuto", c.thresholdAuto ? 1.0f : 0.0f);
        tick (t += 0.016, -40.0f, 0.0f, c.sidechain);
        SCOPED_TRACE (testing::Message() << "bypass " << c.bypass << ", sidechain " << c.sidechain << ", auto "
                                         << c.thresholdAuto);
        EXPECT_EQ (graph.currentMode(), c.mode);
        EXPECT_EQ (graph.autoLabelComponent().isVisible(), c.label);
        EXPECT_EQ (graph.thresholdDb(), c.threshold);
    }

    // the automatic threshold is read afresh on every frame
    set ("bypass", 0.0f);
    set ("thresholdAuto", 1.0f);
    processor.autoThresholdDb.store (-41.0f);
    tick (t += 0.016, -40.0f, 0.0f);
    EXPECT_EQ (graph.thresholdDb(), -41.0f);
}

// Pixels of the graph as the editor draws it at 100 %.
class GraphPixels : public GraphFixture
{
protected:
    // A level whose 1.5-pixel curve covers row 66 of the graph fully (plot row 35.5), and a
    // distance whose 2-pixel curve covers rows 131 and 132 (plot row 101).
    static constexpr float levelDb = -29.318182f;
    static constexpr float distance = 0.5f;
    static constexpr int levelRow = 31 + 35;
    static constexpr int distanceRow = 31 + 100;
    static constexpr int fillRow = 31 + 90; // between the divider and the distance curve

    static juce::Image render (Graph& shown)
    {
        juce::Image image (juce::Image::RGB, shown.getWidth(), shown.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (C::bgPanel);
        shown.paintEntireComponent (g, false);
        return image;
    }
    juce::Image render() { return render (graph); }

    // One second of steady readings: the curves reach a quarter of the way in from the right.
    void play (bool sidechain = true)
    {
        for (int frame = 0; frame <= 60; ++frame)
            tick (50.0 + frame / 60.0, levelDb, distance, sidechain);
    }

    static int count (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y) == colour ? 1 : 0;
        return n;
    }

    static void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* what)
    {
        EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << what;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << what;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << what;
    }

    const juce::Rectangle<int> plot { 1, 31, 418, 162 };
};

TEST_F (GraphPixels, LiveCurvesInCyanAndMagentaFillFromTheRight)
{
    set ("thresholdAuto", 0.0f);
    set ("threshold", -18.0f); // plot row 27, between graph rows 57 and 58
    play();
    const auto image = render();

    for (int x : { 330, 380, 417 })
    {
        EXPECT_EQ (image.getPixelAt (x, levelRow), C::cyan) << x;
        EXPECT_EQ (image.getPixelAt (x, distanceRow), C::magenta) << x;
        EXPECT_EQ (image.getPixelAt (x, distanceRow + 1), C::magenta) << x;
        expectNear (image.getPixelAt (x, fillRow), C::bgDisplay.overlaidWith (C::magenta.withAlpha ((juce::uint8) 0x24)), 2,
                    "faint fill under the distance curve");
        EXPECT_EQ (image.getPixelAt (x, levelRow + 4), C::bgDisplay) << x;
    }
    // one second old at most: nothing yet in the older three quarters of the plot
    for (int x : { 20, 150, 300 })
    {
        EXPECT_EQ (image.getPixelAt (x, levelRow), C::bgDisplay) << x;
        EXPECT_EQ (image.getPixelAt (x, distanceRow), C::bgDisplay) << x;
    }
    // the threshold's dashes: 2 pixels drawn, 4 left out, from the plot's left edge
    for (int row : { 31 + 26, 31 + 27 })
    {
        EXPECT_GT (image.getPixelAt (1 + 204, row).getBlue(), 20) << "a dash starts at every sixth pixel";
        EXPECT_EQ (image.getPixelAt (1 + 206, row), C::bgDisplay) << "two pixels long, then a gap";
    }
}

TEST_F (GraphPixels, WithoutSidechainTheNoticeInAmberReplacesTheCurves)
{
    play (false);
    const auto image = render();

    EXPECT_GT (count (image, C::amber, { 0, 74, 420, 16 }), 40) << "NO SIDECHAIN in amber below the header";
    EXPECT_GT (count (image, C::textSecondary, { 0, 95, 420, 30 }), 40) << "its two lines of advice";
    EXPECT_EQ (count (image, C::cyan, plot), 0);
    EXPECT_EQ (count (image, C::magenta, plot), 0);
    EXPECT_EQ (image.getPixelAt (380, levelRow), C::bgDisplay);
    EXPECT_EQ (image.getPixelAt (380, distanceRow), C::bgDisplay);
    EXPECT_EQ (image.getPixelAt (380, fillRow), C::bgDisplay) << "no fill either";
}

TEST_F (GraphPixels, BypassedPlotIsDimmedToAQuarter)
{
    set ("thresholdAuto", 0.0f); // the AUTO label shows only while live
    Graph bypassedGraph { processor, state };
    bypassedGraph.setBounds (graph.getBounds());
    for (int frame = 0; frame <= 60; ++frame) // the same readings at the same moments
    {
        set ("bypass", 0.0f);
        tick (50.0 + frame / 60.0, levelDb, distance);
        set ("bypass", 1.0f);
        processor.sidechainLevelDb.store (levelDb);
        processor.duckPeak.store (distance);
        bypassedGraph.update (50.0 + frame / 60.0);
    }
    const auto live = render (graph);
    const auto dimmed = render (bypassedGraph);

    // Curves, fill, divider and threshold show a quarter of their live colour over the display's
    // black, pixel for pixel, as if the plot were drawn at a quarter of its opacity. Text is
    // left out of the exact comparison: JUCE's glyph edges blend differently for dark and
    // bright colours. The notice is drawn on top.
    const juce::Range<int> noticeRows { 82, 122 };
    const juce::Rectangle<int> curves { 60, 31, 359, 110 }; // right of FRONT and BACK, above the time labels
    int lit = 0, wrong = 0;
    juce::Point<int> firstWrong;
    for (int y = curves.getY(); y < curves.getBottom(); ++y)
        for (int x = curves.getX(); x < curves.getRight(); ++x)
        {
            if (noticeRows.contains (y))
                continue;
            const auto full = live.getPixelAt (x, y);
            const auto seen = dimmed.getPixelAt (x, y);
            lit += full != C::bgDisplay ? 1 : 0;
            const auto off = [] (juce::uint8 quarterOf, juce::uint8 actual) { return std::abs (quarterOf / 4.0f - actual) > 1.5f; };
            if (off (full.getRed(), seen.getRed()) || off (full.getGreen(), seen.getGreen()) || off (full.getBlue(), seen.getBlue()))
                if (wrong++ == 0)
                    firstWrong = { x, y };
        }
    EXPECT_GT (lit, 1500) << "the live plot has curves, fill and threshold to dim";
    EXPECT_EQ (wrong, 0) << "first at " << firstWrong.toString();

    // the labels are there, dimmed
    const juce::Rectangle<int> labels[] = { { 5, 31 + 60, 40, 12 }, { 5, 31 + 114, 40, 12 }, { 7, 31 + 148, 30, 12 } };
    for (const auto& area : labels)
    {
        int brightestLive = 0, brightestDimmed = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                brightestLive = std::max (brightestLive, (int) live.getPixelAt (x, y).getRed());
                brightestDimmed = std::max (brightestDimmed, (int) dimmed.getPixelAt (x, y).getRed());
            }
        EXPECT_GT (brightestLive, 0xb0) << area.toString();
        EXPECT_NEAR (brightestDimmed, brightestLive / 4, 8) << area.toString(); // about a quarter
    }
    EXPECT_GT (count (dimmed, C::textPrimary, { 0, noticeRows.getStart(), 420, 15 }), 40) << "BYPASSED in white";
}
} // namespace
