/*
 * Tests for the knob widget, built on a StateFixture. Each test makes a knob over the fixture's
 * processor parameters and state and drives it with synthetic mouse, wheel and key events from
 * UiEvents. It then checks the parameter's plain value, the undo stack depth, the host gesture
 * begin and end counts, or rendered pixels. Every knob made through make reads time from a lambda
 * returning nowMs, so tests step time by adding to nowMs instead of waiting. Time-based behaviour
 * such as merging undo steps and the flash timer is therefore exact to the millisecond.
 */
#include "support/WidgetImage.h"
#include "editor/look/Fonts.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "editor/look/Placement.h"
#include "editor/widgets/Knob.h"
#include "state/StateFixture.h"
#include "support/PostedMessages.h"
#include "support/UiEvents.h"

#include <cmath>
#include <memory>

namespace
{
namespace C = Tokens::Colour;
using Knob = Widgets::Knob;
using Style = Knob::Style;
using P = juce::Point<float>;

// interpolatedWith mixes by proportion: alpha 0 gives under and 1 gives over. So blend (bgPanel,
// lineStrong, 0.4f) is the track colour laid at 40% over the panel.
juce::Colour blend (juce::Colour under, juce::Colour over, float alpha)
{
    return under.interpolatedWith (over, alpha);
}

// Only red, green and blue are compared, each within 2 levels, so alpha is ignored and rounding in
// blended drawing does not fail the check.
void expectNear (juce::Colour actual, juce::Colour expected, const char* what)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << what;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << what;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << what;
}

// Begin and end calls that reach the host for one parameter.
struct GestureCount : private juce::AudioProcessorParameter::Listener
{
    // The listener is registered for exactly this object's lifetime, so the parameter must outlive
    // it.
    explicit GestureCount (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureCount() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // The conditional yields a reference to one of the two counters, so only the one that matches
    // the event's direction is incremented.
    void parameterGestureChanged (int, bool starting) override { ++(starting ? begun : ended); }

    juce::AudioProcessorParameter& parameter;
    int begun = 0;
    int ended = 0;
};

class KnobTest : public StateFixture
{
protected:
    // Fake clock in milliseconds, read by every knob that make creates and advanced only by the
    // tests themselves.
    double nowMs = 1.0e6;

    // Sized as the editor lays each style out.
    std::unique_ptr<Knob> make (const char* id, Format::Unit unit, Style style, int width = 0)
    {
        // Heights per style are large 161, medium 84 and small 68. Default widths are 112, 64 and
        // 60, unless a width is passed in, as mixKnob does with 56.
        const int height = style == Style::large ? 161 : style == Style::medium ? 84 : 68;
        if (width == 0)
            width = style == Style::large ? 112 : style == Style::medium ? 64 : 60;
        // The caption is the upper-cased id, so "depth" shows "DEPTH". "tip" is the tooltip the
        // knob shows when unlocked.
        auto knob = std::make_unique<Knob> (processor.parameters, state,
                                            Knob::Config { id, juce::String (id).toUpperCase(), unit, style, width, "tip", 0.0f, false, {} });
        knob->setSize (width, height);
        knob->setVisible (true);
        // The clock captures this, so a knob from make must not outlive the fixture.
        knob->setClock ([this] { return nowMs; });
        return knob;
    }

    std::unique_ptr<Knob> depthKnob() { return make ("depth", Format::Unit::percent, Style::large); }
    std::unique_ptr<Knob> mixKnob() { return make ("mix", Format::Unit::percent, Style::small, 56); }

    // The dial's centre in knob coordinates: half the width across, and dialTop plus half of
    // dialSize down, both taken from the style's geometry.
    static P dial (const Knob& knob)
    {
        const auto g = Knob::geometry (knob.getConfig().style);
        return { (float) knob.getWidth() / 2.0f, g.dialTop + g.dialSize / 2.0f };
    }

    static P readout (const Knob& knob)
    {
        const auto g = Knob::geometry (knob.getConfig().style);
        return { (float) knob.getWidth() / 2.0f, g.readoutTop + g.readoutHeight / 2.0f };
    }

    // A drag from the dial's centre through vertical offsets (positive is down).
    static void dragBy (Knob& knob, std::initializer_list<float> offsets, juce::ModifierKeys mods = {})
    {
        // Each offset is measured from the dial centre, not from the previous point. So { -20, -70
        // } means points 20 px and then 70 px above the centre.
        std::vector<P> path;
        for (auto dy : offsets)
            path.push_back (dial (knob) + P (0.0f, dy));
        UiEvents::drag (knob, dial (knob), path, mods);
    }

    // Searches direct children only and returns the first text editor, or null when no field is
    // open.
    static juce::TextEditor* textEditorOf (juce::Component& owner)
    {
        for (auto* child : owner.getChildren())
            if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                return editor;
        return nullptr;
    }

    // Each character goes in as a key press whose text character is that same character, so the
    // field inserts it.
    static void type (juce::Component& field, const char* text)
    {
        for (auto* c = text; *c != 0; ++c)
            UiEvents::key (field, *c, {}, (juce::juce_wchar) *c);
    }

    size_t undoDepth() const { return state.getUndoStack().size(); }
};

// Depth runs from 0 to 100 %. A 200 px drag upward takes it from 0 to 100, and with shift or
// command only to 10. However many points the drag passes through, it makes one undo step and one
// begin/end gesture pair.
TEST_F (KnobTest, DragOfTwoHundredPixelsSweepsTheRangeOrATenthWhenFine)
{
    struct Case
    {
        juce::ModifierKeys mods;
        float expected;
    };
    for (auto [mods, expected] : { Case { {}, 100.0f }, Case { UiEvents::shift, 10.0f }, Case { UiEvents::command, 10.0f } })
    {
        set ("depth", 0.0f);
        auto knob = depthKnob();
        GestureCount gestures (parameter ("depth"));
        const auto depthBefore = undoDepth();

        // Only the final offset of -200 px decides the value. The intermediate points check that a
        // continuous drag still yields a single gesture.
        dragBy (*knob, { -20.0f, -70.0f, -130.0f, -200.0f }, mods);

        EXPECT_NEAR (plain ("depth"), expected, 1.0e-3f) << mods.getRawFlags();
        EXPECT_EQ (undoDepth(), depthBefore + 1);
        EXPECT_EQ (gestures.begun, 1);
        EXPECT_EQ (gestures.ended, 1);
        state.undo();
        EXPECT_EQ (plain ("depth"), 0.0f);
    }
}

TEST_F (KnobTest, DraggingPastAnEndAndBackMovesAtOnce)
{
    set ("depth", 50.0f);
    auto knob = depthKnob();
    // From 50, 100 px down reaches 0, and the drag overshoots to 300 px. Coming back 20 px raises
    // the value at once by 20 / 200 × 100 = 10. The overshoot does not have to be retraced first.
    dragBy (*knob, { 150.0f, 300.0f, 280.0f });
    EXPECT_NEAR (plain ("depth"), 10.0f, 1.0e-3f);

    set ("depth", 50.0f);
    dragBy (*knob, { -150.0f, -300.0f, -280.0f });
    EXPECT_NEAR (plain ("depth"), 90.0f, 1.0e-3f);
}

// A mix gesture followed by undo leaves one redo entry. Any inputs below that change nothing must
// neither push an undo step nor drop that redo entry.
TEST_F (KnobTest, ClicksAndNudgesThatChangeNothingLeaveTheHistoryAlone)
{
    auto knob = depthKnob();
    gesture ("mix", 40.0f);
    state.undo();
    ASSERT_EQ (state.getRedoStack().size(), 1u);
    const auto depthBefore = undoDepth();

    UiEvents::click (*knob, dial (*knob)); // pressed and released on the dial
    dragBy (*knob, { 0.2f, -0.3f });       // a tremble that rounds to no pixel
    set ("depth", 100.0f);
    // Moves past the 600 ms merge window, so the key press below cannot join any earlier step.
    nowMs += 1000.0;
    // Depth is already at 100, so both the up key and the upward wheel hit the end stop and change
    // nothing.
    UiEvents::key (*knob, juce::KeyPress::upKey); // against the end stop
    UiEvents::wheel (*knob, dial (*knob), 0.0f, 0.5f);

    EXPECT_EQ (undoDepth(), depthBefore);
    EXPECT_EQ (state.getRedoStack().size(), 1u) << "redo survives a click on a knob";
}

// Resetting sets the default of 62 as one undo step. A double-click on the read-out must not
// reset.
TEST_F (KnobTest, DoubleClickOrAltClickOnTheDialResetsButNotOnTheReadout)
{
    struct Case
    {
        const char* what;
        float start;
        bool onDial;
        bool alt;
        bool resets;
    };
    for (auto c : { Case { "double-click on the dial", 10.0f, true, false, true },
                    Case { "Alt-click on the dial", 20.0f, true, true, true },
                    Case { "double-click on the read-out", 30.0f, false, false, false } })
    {
        set ("depth", c.start);
        auto knob = depthKnob();
        const auto depthBefore = undoDepth();
        const auto at = c.onDial ? dial (*knob) : readout (*knob);
        if (c.alt)
            UiEvents::click (*knob, at, UiEvents::alt);
        else
            UiEvents::doubleClick (*knob, at);

        EXPECT_FLOAT_EQ (plain ("depth"), c.resets ? 62.0f : c.start) << c.what;
        EXPECT_EQ (undoDepth(), depthBefore + (c.resets ? 1 : 0)) << c.what;
    }
}

// For mix (0 to 100 %), a wheel step of 0.2 adds 0.03 of the range, i.e. 3, and the up key adds 1.
// Each input within 600 ms of the one before joins the same step: 50 + 3 + 1 + 3 = 57 in one step.
TEST_F (KnobTest, WheelAndArrowsWithin600MsAreOneUndoStep)
{
    set ("mix", 50.0f);
    auto knob = mixKnob();
    const auto depthBefore = undoDepth();

    UiEvents::wheel (*knob, dial (*knob), 0.0f, 0.2f); // +0.03
    nowMs += 500.0;
    EXPECT_TRUE (UiEvents::key (*knob, juce::KeyPress::upKey)); // +0.01
    nowMs += 599.0;
    // 599 ms after the key press, so the window is measured from the previous input, not from the
    // first one.
    UiEvents::wheel (*knob, dial (*knob), 0.0f, 0.2f);
    EXPECT_NEAR (plain ("mix"), 57.0f, 1.0e-3f);
    EXPECT_EQ (undoDepth(), depthBefore + 1);

    // 601 ms is past the window, so shift-down, which is a fine step of -0.1, opens a second undo
    // step. The two undos therefore return first to 57 and then to 50.
    nowMs += 601.0;
    EXPECT_TRUE (UiEvents::key (*knob, juce::KeyPress::downKey, UiEvents::shift)); // -0.001
    EXPECT_NEAR (plain ("mix"), 56.9f, 1.0e-3f);
    EXPECT_EQ (undoDepth(), depthBefore + 2);

    state.undo();
    EXPECT_NEAR (plain ("mix"), 57.0f, 1.0e-3f);
    state.undo();
    EXPECT_NEAR (plain ("mix"), 50.0f, 1.0e-3f);
}

TEST_F (KnobTest, WheelDirectionAndSize)
{
    struct Case
    {
        float dx, dy;
        bool reversed;
        juce::ModifierKeys mods;
        float expected;
    };
    // A plain wheel gives +3 and a reversed wheel gives -3. A mostly sideways move counts its
    // right turn as down, giving -3. With command the step is a tenth, so -0.2 gives -0.3. A delta
    // of 1e-7 changes nothing.
    for (auto c : { Case { 0.0f, 0.2f, false, {}, 53.0f },
                    Case { 0.0f, 0.2f, true, {}, 47.0f },
                    Case { 0.2f, 0.1f, false, {}, 47.0f }, // mostly sideways: right turns down
                    Case { 0.0f, -0.2f, false, UiEvents::command, 49.7f },
                    Case { 0.0f, 1.0e-7f, false, {}, 50.0f } })
    {
        set ("mix", 50.0f);
        auto knob = mixKnob();
        UiEvents::wheel (*knob, dial (*knob), c.dx, c.dy, c.reversed, c.mods);
        EXPECT_NEAR (plain ("mix"), c.expected, 1.0e-3f) << c.dx << " " << c.dy << " " << c.reversed;
    }
}

TEST_F (KnobTest, OtherKeysAreLeftToTheEditor)
{
    auto knob = mixKnob();
    // Command-Z is not consumed (key returns false), so undo stays with the editor. Return is
    // consumed and opens the text field.
    EXPECT_FALSE (UiEvents::key (*knob, 'z', UiEvents::command, 'z'));
    EXPECT_EQ (textEditorOf (*knob), nullptr);
    EXPECT_TRUE (UiEvents::key (*knob, juce::KeyPress::returnKey));
    EXPECT_NE (textEditorOf (*knob), nullptr);
}

TEST_F (KnobTest, TypedEntryCommitsOnReturnOrFocusLossAndEscapeCancels)
{
    enum class End
    {
        returnKey,
        focusLoss,
        escape
    };
    struct Case
    {
        const char* text;
        End end;
        bool changes;
        float start;
    };
    // Each case starts from a different value, none of them 2000. "2k" parses as 2000 Hz; "abc"
    // does not parse and must leave the value alone.
    for (auto c : { Case { "2k", End::returnKey, true, 6000.0f }, Case { "2k", End::focusLoss, true, 5000.0f },
                    Case { "2k", End::escape, false, 4000.0f }, Case { "abc", End::returnKey, false, 3000.0f } })
    {
        set ("focusHigh", c.start);
        const auto before = plain ("focusHigh");
        auto knob = make ("focusHigh", Format::Unit::hertz, Style::small, 80);
        const auto depthBefore = undoDepth();

        // A single click on the read-out opens the field. A double-click there, as tested above,
        // does not reset.
        UiEvents::click (*knob, readout (*knob));
        auto* field = textEditorOf (*knob);
        ASSERT_NE (field, nullptr);
        // The field opens holding the current value in the same text that Format::value produces.
        EXPECT_EQ (field->getText(), Format::value (Format::Unit::hertz, plain ("focusHigh")));
        type (*field, c.text); // the whole old text is selected, so typing replaces it
        ASSERT_EQ (field->getText(), c.text);

        if (c.end == End::returnKey)
            UiEvents::key (*field, juce::KeyPress::returnKey);
        else if (c.end == End::escape)
            UiEvents::key (*field, juce::KeyPress::escapeKey);
        else
            field->focusLost (juce::Component::focusChangedByMouseClick);
        // Ending the edit is only completed by posted messages, so these are delivered before
        // checking that the field is gone.
        deliverPostedMessages();

        EXPECT_EQ (textEditorOf (*knob), nullptr) << c.text << " " << (int) c.end;
        if (c.changes)
        {
            EXPECT_NEAR (plain ("focusHigh"), 2000.0f, 0.05f);
            EXPECT_EQ (undoDepth(), depthBefore + 1);
        }
        else
        {
            EXPECT_EQ (plain ("focusHigh"), before) << c.text;
            EXPECT_EQ (undoDepth(), depthBefore);
        }
    }
}

// In the editor a knob is narrower than its text field (56 px against 72) and the field reaches
// 2 px below the knob: it must not be cut to the knob's bounds.
TEST_F (KnobTest, TypedEntryFieldIsWhollyVisibleInTheKnobsParent)
{
    juce::Component parent;
    parent.setSize (200, 120);
    auto knob = mixKnob();
    parent.addAndMakeVisible (*knob);
    // The fractional y of 20.5 gives the knob a translation transform as well as its integer
    // bounds. The field must carry the same transform so that the two line up.
    Widgets::place (*knob, 40.0f, 20.5f, 56.0f, 68.0f);

    UiEvents::click (*knob, readout (*knob));
    auto* field = textEditorOf (parent);
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (textEditorOf (*knob), nullptr);
    // The field is 72 px wide around a 56 px knob, centred on it and added to the parent rather
    // than to the knob.
    EXPECT_EQ (field->getWidth(), 72);
    EXPECT_EQ (field->getBoundsInParent().getCentreX(), knob->getBoundsInParent().getCentreX());
    EXPECT_GT (field->getBottom(), knob->getBottom()); // the part a child of the knob would lose
    EXPECT_EQ (field->getTransform(), knob->getTransform());

    UiEvents::key (*field, juce::KeyPress::escapeKey);
    deliverPostedMessages();
    EXPECT_EQ (textEditorOf (parent), nullptr);
}

// Text for 250 % is clamped to the top of the range, 100. The clamped commit is still one undo
// step, which restores 30.
TEST_F (KnobTest, TypedValuesAreClampedToTheRange)
{
    set ("depth", 30.0f);
    auto knob = depthKnob();
    knob->showEditor();
    textEditorOf (*knob)->setText ("250 %");
    knob->commitEditor();
    deliverPostedMessages();
    EXPECT_FLOAT_EQ (plain ("depth"), 100.0f);
    state.undo();
    EXPECT_FLOAT_EQ (plain ("depth"), 30.0f);
}

TEST_F (KnobTest, ALockedKnobIgnoresEveryInputAndShowsTheProvidersValue)
{
    set ("threshold", -24.0f);
    auto knob = make ("threshold", Format::Unit::decibels, Style::small, 72);
    knob->setLockedValueProvider ([] { return -40.0f; });
    knob->showEditor();
    // Locking while the field is open must close it and replace the tooltip with the lock text.
    knob->setLocked (true, "Auto is on");
    EXPECT_EQ (textEditorOf (*knob), nullptr) << "locking closes the editor";
    EXPECT_EQ (knob->getTooltip(), "Auto is on");

    const auto depthBefore = undoDepth();
    dragBy (*knob, { -100.0f });
    UiEvents::doubleClick (*knob, dial (*knob));
    UiEvents::click (*knob, dial (*knob), UiEvents::alt);
    UiEvents::click (*knob, readout (*knob));
    UiEvents::wheel (*knob, dial (*knob), 0.0f, 0.5f);
    // While locked, keys are not consumed, so they fall through to whatever handles them next.
    EXPECT_FALSE (UiEvents::key (*knob, juce::KeyPress::upKey));
    EXPECT_FALSE (UiEvents::key (*knob, juce::KeyPress::returnKey));
    knob->showEditor();
    EXPECT_EQ (plain ("threshold"), -24.0f);
    EXPECT_EQ (undoDepth(), depthBefore);
    EXPECT_EQ (textEditorOf (*knob), nullptr);

    // Shows -40: drawn exactly like a locked knob without a provider whose parameter is at -40.
    auto withProvider = renderWidget (*knob);
    // Reference images: the same knob style, locked without a provider, first at -24 and then at
    // -40. Only the -40 image may match the knob with the provider.
    auto plainKnob = make ("threshold", Format::Unit::decibels, Style::small, 72);
    plainKnob->setLocked (true, "Auto is on");
    auto atMinus24 = renderWidget (*plainKnob);
    set ("threshold", -40.0f);
    // The flash from this host change lasts 1200 ms, so 2000 ms later it no longer shows.
    nowMs += 2000.0; // past the flash that the host's change brings
    auto atMinus40 = renderWidget (*plainKnob);
    // Compares every pixel, with a's size used for both images, so a and b must be the same size.
    auto same = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (same (withProvider, atMinus40));
    EXPECT_FALSE (same (withProvider, atMinus24));

    knob->setLocked (false, {});
    EXPECT_EQ (knob->getTooltip(), "tip");
}

TEST_F (KnobTest, LockingMidDragClosesTheHostGesture)
{
    auto knob = depthKnob();
    GestureCount gestures (parameter ("depth"));
    // Events are sent directly, not through UiEvents::drag, so locking can happen between the drag
    // and the release.
    knob->mouseDown (UiEvents::mouseEvent (*knob, dial (*knob), juce::ModifierKeys::leftButtonModifier, 1, dial (*knob)));
    knob->mouseDrag (UiEvents::mouseEvent (*knob, dial (*knob) + P (0, -40), juce::ModifierKeys::leftButtonModifier, 1,
                                           dial (*knob), true));
    // Locking mid-drag must end the open host gesture. The mouse-up that follows must not end it a
    // second time, so both counts stay at 1.
    knob->setLocked (true, "locked");
    knob->mouseUp (UiEvents::mouseEvent (*knob, dial (*knob), {}, 1, dial (*knob), true));
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
}

TEST_F (KnobTest, HostChangesFlashButTheKnobsOwnChangesDoNot)
{
    auto knob = depthKnob();
    const auto g = Knob::geometry (Style::large);
    // The large knob is 112 px wide, so its caption is centred at 56. The flash dot sits 6 px
    // right of the caption's end, on row 7.
    const auto dotX = juce::roundToInt (56.0f + Widgets::textWidth (Fonts::bold (g.captionSize, g.captionTracking), "DEPTH") / 2.0f + 6.0f);
    auto dotShown = [&] { return renderWidget (*knob).getPixelAt (dotX, 7) == C::cyan; };
    // Jumps well past the flash, fires the timer once and requires it to have stopped, so later
    // checks start with no flash running.
    auto settle = [&]
    {
        nowMs += 2000.0;
        knob->timerCallback();
        ASSERT_FALSE (knob->isTimerRunning());
    };

    // A host change starts the timer. The dot shows for 1199 ms and is gone at 1200 ms.
    set ("depth", 30.0f);
    EXPECT_TRUE (knob->isTimerRunning());
    nowMs += 1199.0;
    EXPECT_TRUE (dotShown());
    nowMs += 1.0;
    EXPECT_FALSE (dotShown());
    // At 1300 ms the timer still runs; it stops on the first tick after that, here at 1301 ms.
    nowMs += 100.0;
    knob->timerCallback();
    EXPECT_TRUE (knob->isTimerRunning()) << "the timer runs until 1300 ms have passed";
    nowMs += 1.0;
    knob->timerCallback();
    EXPECT_FALSE (knob->isTimerRunning());

    // The knob's own drag, wheel, keys and typing.
    dragBy (*knob, { -10.0f, -30.0f });
    UiEvents::wheel (*knob, dial (*knob), 0.0f, 0.2f);
    nowMs += 700.0;
    UiEvents::key (*knob, juce::KeyPress::upKey);
    nowMs += 700.0;
    knob->showEditor();
    textEditorOf (*knob)->setText ("12");
    knob->commitEditor();
    deliverPostedMessages();
    EXPECT_FLOAT_EQ (plain ("depth"), 12.0f);
    EXPECT_FALSE (knob->isTimerRunning());
    EXPECT_FALSE (dotShown());

    // Within 301 ms of its own change a host change is taken as the echo of it.
    nowMs += 300.0;
    set ("depth", 40.0f);
    EXPECT_FALSE (knob->isTimerRunning());
    // Host changes do not extend the echo window: the set at 300 ms did not renew it, so this one
    // at 301 ms after the commit flashes.
    nowMs += 1.0;
    set ("depth", 41.0f);
    EXPECT_TRUE (knob->isTimerRunning());
    settle();

    // Undo, presets and slots change values without a flash; so does a hidden knob.
    state.undo();
    EXPECT_FALSE (knob->isTimerRunning());
    knob->setVisible (false);
    set ("depth", 50.0f);
    EXPECT_FALSE (knob->isTimerRunning());
}

// The constraint caps focusLow at 1000 Hz. This knob is made directly, without make.
TEST_F (KnobTest, AConstrainedKnobStaysAtItsLimitAndTurnsBackAtOnce)
{
    set ("focusLow", 150.0f);
    const Knob::Config config { "focusLow", "FOCUS LOW", Format::Unit::hertz, Style::small, 80, "tip", 0.0f, false,
                               [] (float v) { return std::min (v, 1000.0f); } };
    Knob knob (processor.parameters, state, config);
    knob.setSize (80, 68);

    // Up far past the limit, then 10 px back down: the knob leaves the limit on the first pixel.
    dragBy (knob, { -200.0f, -400.0f, -390.0f });
    const auto& p = parameter ("focusLow");
    // Dragging far beyond the limit holds the value at 1000. Coming back 10 px lowers it by 10 /
    // 200 = 0.05 of the range, measured from 1000's normalised position rather than from where the
    // pointer overshot to.
    EXPECT_NEAR (plain ("focusLow"), p.convertFrom0to1 (p.convertTo0to1 (1000.0f) - 0.05f), 0.01f);

    // A fresh 400 px drag up from there meets the cap again, at 1000.
    dragBy (knob, { -400.0f });
    EXPECT_NEAR (plain ("focusLow"), 1000.0f, 0.01f);
}

TEST_F (KnobTest, ValueArcColourByStyleAndADimmedLockedKnobWithoutArc)
{
    struct Case
    {
        const char* id;
        Format::Unit unit;
        Style style;
        int width;
        juce::Colour arc;
    };
    for (auto c : { Case { "mix", Format::Unit::percent, Style::small, 56, C::cyan },
                    Case { "reverbSize", Format::Unit::percent, Style::medium, 64, C::cyan },
                    Case { "depth", Format::Unit::percent, Style::large, 112, C::magenta } })
    {
        set (c.id, 100.0f);
        auto knob = make (c.id, c.unit, c.style, c.width);
        const auto g = Knob::geometry (c.style);
        // the top of the dial, where a full arc passes
        const auto x = c.width / 2;
        // At 100 % the arc runs over the top of the dial, which is at the dial centre minus
        // arcRadius, floored to a pixel row.
        const auto y = (int) std::floor (g.dialTop + g.dialSize / 2.0f - g.arcRadius);
        EXPECT_EQ (renderWidget (*knob).getPixelAt (x, y), c.arc) << c.id;

        if (c.style == Style::small)
        {
            knob->setLocked (true, "locked");
            const auto image = renderWidget (*knob);
            // When locked, the knob draws no value arc. The top of the dial shows only the track,
            // and the dial centre shows the body, both at 40% over bgPanel.
            expectNear (image.getPixelAt (x, y), blend (C::bgPanel, C::lineStrong, 0.4f), "the bare track, dimmed");
            expectNear (image.getPixelAt (x, (int) (g.dialTop + g.dialSize / 2.0f)), blend (C::bgPanel, C::bgRaised, 0.4f),
                        "the body, dimmed");
        }
    }
}

TEST_F (KnobTest, OutputArcStartsAtZeroDecibels)
{
    // The unit is outputDecibels and the flag after the 0.0f is true, unlike the other knobs. With
    // these settings the arc is anchored at 0 dB rather than at the range's start.
    const Knob::Config config { "output", "OUTPUT", Format::Unit::outputDecibels, Style::small, 56, "tip", 0.0f, true, {} };
    Knob knob (processor.parameters, state, config);
    knob.setSize (56, 68);
    const auto g = Knob::geometry (Style::small);
    const auto top = (int) std::floor (g.dialTop + g.dialSize / 2.0f - g.arcRadius);

    set ("output", -24.0f); // the arc runs from 0 dB (right of the top) back over the top
    // At -24 dB the arc runs from 0 dB, which lies right of the top, back over x 28, the centre of
    // a 56 px knob, so the top is cyan.
    EXPECT_EQ (renderWidget (knob).getPixelAt (28, top), C::cyan);
    set ("output", 12.0f); // from 0 dB onwards to the right: the top shows the bare track
    // At +12 dB the arc runs from 0 dB further to the right and never reaches the top, which shows
    // the bare track colour.
    EXPECT_EQ (renderWidget (knob).getPixelAt (28, top), C::lineStrong);
}
} // namespace
