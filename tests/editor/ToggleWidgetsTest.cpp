/*
 * Tests the chip and listen toggles as a user and a host drive them: each acts on a release inside
 * its bounds and on Space or Return, and its drawing follows the parameter and the hover. Both
 * widgets live in the shared fixture and are sized in SetUp before each test.
 */
#include "editor/look/Fonts.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/Chip.h"
#include "editor/widgets/ListenButton.h"
#include "state/StateFixture.h"
#include "support/UiEvents.h"
#include "support/WidgetImage.h"

namespace
{
namespace C = Tokens::Colour;

// Both widgets share the fixture's processor parameters and undo state, so a test reads their
// effect through `plain` and the undo stack.
class ToggleWidgets : public StateFixture
{
protected:
    Widgets::Chip chip { processor.parameters, state, "autoGain", "AUTO GAIN", "tip" };
    Widgets::ListenButton listen { processor.parameters, state };

    void SetUp() override
    {
        // sized as the editor sizes it: the label's width plus room for the dot and the ends
        chip.setSize (juce::roundToInt (Widgets::textWidth (Fonts::bold (10.0f, 0.06f), "AUTO GAIN") + 35.0f), 24);
        listen.setSize (70, 22);
    }
};

TEST_F (ToggleWidgets, ClickActsOnReleaseInsideOnlyAndRecordsOneUndoStep)
{
    struct Case
    {
        juce::Component* widget;
        const char* id;
    };
    // The same checks run on both widgets, each paired with the parameter id it toggles.
    for (auto [widget, id] : { Case { &chip, "autoGain" }, Case { &listen, "listen" } })
    {
        const auto before = plain (id);
        const auto undoDepth = state.getUndoStack().size();

        // Both releases fall outside: y 30 is below either height, and x equal to the width is one
        // pixel past the right edge.
        UiEvents::pressAndRelease (*widget, { 10, 10 }, { 10, 30 }); // dragged off, released outside
        UiEvents::pressAndRelease (*widget, { 10, 10 }, { (float) widget->getWidth(), 10 });
        EXPECT_EQ (plain (id), before) << id;
        EXPECT_EQ (state.getUndoStack().size(), undoDepth);

        UiEvents::click (*widget, { 10, 10 });
        EXPECT_NE (plain (id), before) << id;
        EXPECT_EQ (state.getUndoStack().size(), undoDepth + 1);

        // Space toggles back to `before`, and Return toggles away again, so each key is one
        // toggle.
        EXPECT_TRUE (UiEvents::key (*widget, juce::KeyPress::spaceKey));
        EXPECT_EQ (plain (id), before);
        EXPECT_TRUE (UiEvents::key (*widget, juce::KeyPress::returnKey));
        EXPECT_NE (plain (id), before);
        // Keys other than Space and Return are not consumed, so they pass on to the parent.
        EXPECT_FALSE (UiEvents::key (*widget, 'a'));

        if (widget == &chip) // listen, like bypass, stays outside the undo history
        {
            // One undo reverses only the Return toggle, which lands on the value Space restored,
            // equal to `before`.
            state.undo();
            EXPECT_EQ (plain (id), before) << "undo returns to the value before the Return key";
        }
    }
}

TEST_F (ToggleWidgets, ChipShowsItsStateInCyanOrGrey)
{
    set ("autoGain", 0.0f);
    auto off = renderWidget (chip);
    const auto right = chip.getWidth() - 5; // between the label's end and the outline
    EXPECT_EQ (off.getPixelAt (45, 0), C::lineStrong); // outline, top edge
    EXPECT_EQ (off.getPixelAt (14, 12), C::bgPanel);   // hollow dot

    set ("autoGain", 1.0f);
    auto on = renderWidget (chip);
    EXPECT_EQ (on.getPixelAt (45, 0), C::cyan);
    EXPECT_EQ (on.getPixelAt (14, 12), C::cyan); // filled dot

    // Hover fills the background, which shows at `right`, where no label or outline covers it.
    UiEvents::hover (chip, { 40, 12 });
    EXPECT_EQ (renderWidget (chip).getPixelAt (right, 12), C::bgHover);
    UiEvents::leave (chip);
    EXPECT_EQ (renderWidget (chip).getPixelAt (right, 12), C::bgPanel);
}

TEST_F (ToggleWidgets, ListenButtonOutlineFollowsTheParameterFromTheHost)
{
    set ("listen", 0.0f);
    EXPECT_EQ (renderWidget (listen).getPixelAt (35, 0), C::lineSubtle);
    set ("listen", 1.0f);
    EXPECT_EQ (renderWidget (listen).getPixelAt (35, 0), C::cyan);
}
} // namespace
