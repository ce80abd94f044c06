#include "editor/look/Icons.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/ABSwitch.h"
#include "editor/widgets/BypassButton.h"
#include "editor/widgets/DropdownBox.h"
#include "editor/widgets/IconButton.h"
#include "editor/widgets/Softkeys.h"
#include "state/StateFixture.h"
#include "support/UiEvents.h"
#include "support/WidgetImage.h"

namespace
{
namespace C = Tokens::Colour;

// Counts a component's repaint requests: JUCE tells a cached image about every repaint of a
// visible component, window or not.
struct RepaintCounter : juce::CachedComponentImage
{
    int count = 0;
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return false; // nothing further to repaint without a window
    }
    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override {}
};

RepaintCounter& countRepaints (juce::Component& component)
{
    component.setVisible (true);
    auto* counter = new RepaintCounter();
    component.setCachedComponentImage (counter); // owned by the component
    counter->count = 0;                           // setting it repaints once
    return *counter;
}

class SmallWidgets : public StateFixture
{
protected:
    Widgets::Softkeys keys { processor.parameters, state, "reverbType", { "ROOM", "CHAMBER", "HALL" }, { 46, 60, 42 } };

    size_t undoDepth() const { return state.getUndoStack().size(); }

    // After an action on the soft keys: a change must be one undo step, no change none.
    void expectUndoableChoice (float before, float after, size_t depthBefore)
    {
        EXPECT_EQ (plain ("reverbType"), after);
        if (before == after)
        {
            EXPECT_EQ (undoDepth(), depthBefore);
            return;
        }
        state.undo();
        EXPECT_EQ (plain ("reverbType"), before) << "one undo goes back";
        state.redo();
    }

    void SetUp() override { keys.setSize (148, 28); }
};

TEST_F (SmallWidgets, SoftkeysSelectTheClickedKeyWithOneUndoStep)
{
    struct Case
    {
        float x;       // release point; ROOM spans 0-46, CHAMBER 46-106, HALL 106-148
        float before;  // selected choice before the click
        float after;
    };
    const Case cases[] = {
        { 10.0f, 1.0f, 0.0f }, { 46.0f, 0.0f, 1.0f }, { 147.0f, 0.0f, 2.0f },
        { 70.0f, 1.0f, 1.0f }, // the selected key: nothing happens, no undo step
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        set ("reverbType", c.before);
        const auto depth = undoDepth();
        UiEvents::click (keys, { c.x, 14.0f });
        expectUndoableChoice (c.before, c.after, depth);
    }

    set ("reverbType", 0.0f);
    UiEvents::pressAndRelease (keys, { 140.0f, 14.0f }, { 160.0f, 14.0f }); // released past the last key
    EXPECT_EQ (plain ("reverbType"), 0.0f);
}

TEST_F (SmallWidgets, SoftkeyArrowsStopAtTheEndsButAreAlwaysUsed)
{
    struct Case
    {
        float before;
        int key;
        float after;
    };
    const auto left = juce::KeyPress::leftKey;
    const auto right = juce::KeyPress::rightKey;
    const Case cases[] = {
        { 0.0f, left, 0.0f }, { 2.0f, right, 2.0f }, // at the ends: consumed, nothing changes
        { 0.0f, right, 1.0f }, { 2.0f, left, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.before) + (c.key == left ? " left" : " right"));
        set ("reverbType", c.before);
        const auto depth = undoDepth();
        EXPECT_TRUE (UiEvents::key (keys, c.key));
        expectUndoableChoice (c.before, c.after, depth);
    }

    for (auto key : { (int) juce::KeyPress::spaceKey, (int) juce::KeyPress::returnKey })
    {
        EXPECT_FALSE (UiEvents::key (keys, key));
        EXPECT_EQ (plain ("reverbType"), 1.0f);
    }
}

TEST_F (SmallWidgets, SoftkeysRepaintOnlyWhenTheHoveredKeyChanges)
{
    set ("reverbType", 0.0f);
    UiEvents::hover (keys, { 60.0f, 14.0f });
    auto image = renderWidget (keys);
    EXPECT_EQ (image.getPixelAt (80, 3), C::bgHover);  // hovered CHAMBER, above its label
    EXPECT_EQ (image.getPixelAt (120, 3), C::bgRaised); // HALL
    EXPECT_EQ (image.getPixelAt (46, 3), C::bgPanel);   // the gap before CHAMBER
    EXPECT_EQ (image.getPixelAt (20, 27), C::cyan);      // ROOM's bar

    UiEvents::hover (keys, { 20.0f, 14.0f });
    EXPECT_EQ (renderWidget (keys).getPixelAt (40, 3), C::bgRaised) << "the selected key takes no hover fill";

    auto& repaints = countRepaints (keys);
    for (auto x : { 30.0f, 45.0f, 47.0f, 100.0f, 110.0f, 150.0f })
        keys.mouseMove (UiEvents::mouseEvent (keys, { x, 14.0f }));
    EXPECT_EQ (repaints.count, 3) << "ROOM to CHAMBER, to HALL, to past the end";
    EXPECT_EQ (keys.getHoveredKey(), -1);

    UiEvents::hover (keys, { 20.0f, 14.0f });
    UiEvents::leave (keys);
    EXPECT_EQ (keys.getHoveredKey(), -1);
    EXPECT_EQ (repaints.count, 5);
}

TEST_F (SmallWidgets, DisabledIconButtonIsMutedIgnoresHoverAndClicks)
{
    Widgets::IconButton undo (Icons::undo(), "Undo");
    undo.setSize (24, 24);
    bool enabled = false;
    int clicks = 0;
    undo.enabledWhen = [&] { return enabled; };
    undo.onClick = [&] { ++clicks; };

    // at twice the size the icon's horizontal bar (box y 7, widget y 11) covers whole pixels
    const auto iconBar = juce::Point<int> (20, 22);
    const auto corner = juce::Point<int> (40, 6);
    for (auto isEnabled : { false, true })
    {
        enabled = isEnabled;
        UiEvents::hover (undo, { 12.0f, 12.0f });
        const auto image = renderWidget (undo, 2.0f);
        EXPECT_EQ (image.getPixelAt (iconBar.x, iconBar.y), isEnabled ? C::textSecondary : C::textMuted);
        EXPECT_EQ (image.getPixelAt (corner.x, corner.y), isEnabled ? C::bgHover : C::bgPanel);
        UiEvents::leave (undo);
    }

    enabled = false;
    UiEvents::click (undo, { 12.0f, 12.0f });
    UiEvents::key (undo, juce::KeyPress::returnKey);
    EXPECT_EQ (clicks, 0);
    enabled = true;
    UiEvents::click (undo, { 12.0f, 12.0f });
    EXPECT_TRUE (UiEvents::key (undo, juce::KeyPress::spaceKey));
    EXPECT_EQ (clicks, 2);
}

TEST_F (SmallWidgets, DropdownCutsLongTextAtTheArrowWithoutEllipsis)
{
    Widgets::DropdownBox box (C::bgDisplay);
    box.setSize (120, 24);
    box.setText ("MMMMMMMMMMMMMMMMMMMMMMMMMMMM", C::cyan, C::lineSubtle);
    const auto image = renderWidget (box);

    // arrow at x 120 - 11 - 10 = 99; the text ends 4 pixels before it, at x 95
    for (int x = 95; x < 99; ++x)
        for (int y = 2; y < 22; ++y)
            ASSERT_EQ (image.getPixelAt (x, y), C::bgDisplay) << x << ", " << y;

    // the letters run right up to the edge, tops included (an ellipsis would sit on the baseline)
    int lit = 0;
    for (int x = 90; x < 95; ++x)
        for (int y = 2; y < 11; ++y)
            lit += image.getPixelAt (x, y).getGreen() > 0x80 ? 1 : 0;
    EXPECT_GT (lit, 4);

    // the editor hands the box its text every few frames; only a difference repaints it
    auto& repaints = countRepaints (box);
    box.setText ("MMMMMMMMMMMMMMMMMMMMMMMMMMMM", C::cyan, C::lineSubtle);
    EXPECT_EQ (repaints.count, 0);
    box.setText ("MMMMMMMMMMMMMMMMMMMMMMMMMMMM", C::cyan, C::cyan);
    EXPECT_EQ (repaints.count, 1);
}

TEST_F (SmallWidgets, BypassTogglesWithoutUndoAndRunsItsChangeActionOnEveryChange)
{
    Widgets::BypassButton bypass (processor.parameters);
    int changes = 0;
    bypass.onChange = [&] { ++changes; };
    bypass.setSize (60, 24);

    const auto depth = undoDepth();
    UiEvents::click (bypass, { 10.0f, 10.0f });
    EXPECT_EQ (plain ("bypass"), 1.0f);
    EXPECT_TRUE (UiEvents::key (bypass, juce::KeyPress::spaceKey));
    EXPECT_EQ (plain ("bypass"), 0.0f);
    EXPECT_EQ (undoDepth(), depth) << "bypass stays out of the undo history";
    EXPECT_EQ (changes, 2);

    set ("bypass", 1.0f); // host automation
    EXPECT_EQ (changes, 3);
    EXPECT_GT (bypass.getPreferredWidth(), 60) << "the header makes room for \"BYPASSED\"";
}

TEST_F (SmallWidgets, BypassButtonIsGreenWhileRunningAndWhiteWhenBypassed)
{
    Widgets::BypassButton bypass (processor.parameters);
    for (auto [value, colour] : { std::pair { 0.0f, C::green }, std::pair { 1.0f, C::textPrimary } })
    {
        set ("bypass", value);
        bypass.setSize (bypass.getPreferredWidth(), 24);
        const auto image = renderWidget (bypass, 2.0f);
        const auto w = bypass.getWidth();
        EXPECT_EQ (image.getPixelAt (w, 0), colour) << value;            // outline, top edge
        EXPECT_EQ (image.getPixelAt (30, 18), colour) << value;          // the power icon's stem
        EXPECT_EQ (image.getPixelAt (2 * w - 6, 24), C::bgPanel) << value; // clear of the label
    }
}

TEST_F (SmallWidgets, ABSwitchPicksTheHalfUnderTheReleaseAndKeysSwapSlots)
{
    Widgets::ABSwitch ab (state);
    ab.setSize (58, 26);

    struct Case
    {
        float x;
        int slot;
    };
    for (auto [x, slot] : { Case { 29.0f, 1 }, Case { 28.0f, 0 }, Case { 57.0f, 1 }, Case { 1.0f, 0 } })
    {
        UiEvents::click (ab, { x, 13.0f });
        EXPECT_EQ (state.getActiveSlot(), slot) << "x " << x;
    }
    EXPECT_TRUE (UiEvents::key (ab, juce::KeyPress::spaceKey));
    EXPECT_EQ (state.getActiveSlot(), 1);
    EXPECT_TRUE (UiEvents::key (ab, juce::KeyPress::returnKey));
    EXPECT_EQ (state.getActiveSlot(), 0);

    auto image = renderWidget (ab);
    EXPECT_EQ (image.getPixelAt (4, 3), C::bgRaised);  // A raised
    EXPECT_EQ (image.getPixelAt (54, 3), C::bgPanel);  // B flat
    EXPECT_EQ (image.getPixelAt (29, 13), C::lineSubtle);

    // a switch made elsewhere (the host restoring, another control) repaints it
    auto& repaints = countRepaints (ab);
    state.switchSlot (1);
    state.dispatchPendingMessages();
    EXPECT_EQ (repaints.count, 1);
}
} // namespace
