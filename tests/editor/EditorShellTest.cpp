/*
 * Drives an editor created from the fixture's processor without putting it on a display. Settings
 * and the advanced panel are changed through the StateFixture and pushed with
 * sendSynchronousChangeMessage, so listeners have reacted before the next check. Tests then read
 * back the editor's size, the positions and visibility of controls found by accessible title or
 * widget type, and pixels from a snapshot of the content at design scale. Frames are simulated by
 * calling tick with times 16 ms apart, which is how meters, the output lock and the preset's
 * modified star get updated.
 */
#include "editor/PluginEditor.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/Meter.h"
#include "state/Settings.h"
#include "state/StateFixture.h"
#include "support/UiEvents.h"

namespace
{
namespace C = Tokens::Colour;

class EditorShell : public StateFixture
{
protected:
    // Returns null when createEditor gives something other than the expected editor type.
    std::unique_ptr<NadrelEditor> openEditor()
    {
        return std::unique_ptr<NadrelEditor> (dynamic_cast<NadrelEditor*> (processor.createEditor()));
    }

    // The synchronous change message makes the editor resize before this returns.
    void storeScale (double scale)
    {
        state.getSettings().setValue (Settings::scaleKey, scale);
        state.sendSynchronousChangeMessage();
    }

    // The content is taken to be the editor's first child; it keeps design size (720 wide, 452 or
    // 548 high) while the editor around it is scaled.
    static juce::Component& content (NadrelEditor& editor) { return *editor.getChildComponent (0); }

    // The control inside the content whose accessible title is the given one.
    static juce::Component& titled (NadrelEditor& editor, const juce::String& title)
    {
        // On a miss it records a failure and returns the content itself, so the test runs on
        // instead of crashing.
        for (auto* child : content (editor).getChildren())
            if (child->getTitle() == title)
                return *child;
        ADD_FAILURE() << "no control titled " << title;
        return content (editor);
    }

    template <typename Widget>
    static Widget& only (NadrelEditor& editor, int index = 0)
    {
        // index counts only children of the requested type, in child order, so 1 picks the second
        // such widget.
        for (auto* child : content (editor).getChildren())
            if (auto* w = dynamic_cast<Widget*> (child); w != nullptr && index-- == 0)
                return *w;
        throw std::runtime_error ("missing widget");
    }

    // The content's pixels in design units (the editor draws it scaled).
    static juce::Image designPixels (NadrelEditor& editor)
    {
        auto& c = content (editor);
        return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f);
    }

    // Every tick of `frames` 16 ms frames, starting at `start` seconds.
    static double play (NadrelEditor& editor, int frames, double start = 1.0)
    {
        // Returns the time after the last frame, so the next call can carry on from it.
        auto t = start;
        for (int i = 0; i < frames; ++i, t += 0.016)
            editor.tick (t);
        return t;
    }
};

// The editor's bounds follow the stored scale while the content stays in design units; 1.3 is not
// offered and falls back to the 1.0 sizes.
TEST_F (EditorShell, WindowTakesTheStoredSizeOpenAndClosed)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    const struct
    {
        double stored;
        int w, closed, open;
    } sizes[] = { { 0.75, 540, 339, 411 }, { 1.0, 720, 452, 548 }, { 1.25, 900, 565, 685 },
                  { 1.5, 1080, 678, 822 }, { 2.0, 1440, 904, 1096 }, { 1.3, 720, 452, 548 } };
    for (auto& s : sizes)
    {
        storeScale (s.stored);
        // The panel is closed on every round, so each scale is checked from the same starting
        // state.
        state.setAdvancedOpen (false);
        state.sendSynchronousChangeMessage();
        EXPECT_EQ (editor->getBounds().getWidth(), s.w) << s.stored;
        EXPECT_EQ (editor->getHeight(), s.closed) << s.stored;
        EXPECT_EQ (content (*editor).getHeight(), 452);

        state.setAdvancedOpen (true);
        state.sendSynchronousChangeMessage();
        EXPECT_EQ (editor->getHeight(), s.open) << s.stored;
        EXPECT_EQ (content (*editor).getHeight(), 548);
    }
}

// Opening the panel moves the footer row (MIX) from 384 to 480, the same rows footerTop gives, and
// reveals the trigger controls; Return on the link closes it again.
TEST_F (EditorShell, AdvancedLinkOpensThePanelAndMovesTheFooter)
{
    auto editor = openEditor();
    auto& mix = titled (*editor, "MIX");
    auto& threshold = titled (*editor, "THRESHOLD");
    EXPECT_EQ (mix.getY(), 384);
    EXPECT_FALSE (threshold.isVisible());

    auto& link = only<Widgets::TextLink> (*editor);
    UiEvents::click (link, { 5.0f, 5.0f });
    state.sendSynchronousChangeMessage();
    EXPECT_TRUE (state.isAdvancedOpen());
    EXPECT_EQ (editor->getHeight(), 548);
    EXPECT_EQ (mix.getY(), 480);
    for (auto* title : { "THRESHOLD", "AUTO", "FOCUS LOW", "FOCUS HIGH", "SIZE", "PRE-DELAY", "DAMPING" })
        EXPECT_TRUE (titled (*editor, title).isVisible()) << title;

    // "TRIGGER" and its rule appear with the panel: text in the caption's box, the rule after it
    const auto pixels = designPixels (*editor);
    int inked = 0;
    // Counts non-background pixels in the caption's box; more than 20 means text was drawn there.
    for (int x = 16; x < 70; ++x)
        for (int y = 357; y < 370; ++y)
            inked += pixels.getPixelAt (x, y) != C::bgPanel ? 1 : 0;
    EXPECT_GT (inked, 20);
    EXPECT_EQ (pixels.getPixelAt (430, 363), C::lineSubtle);
    EXPECT_EQ (pixels.getPixelAt (380, 480 + 30), C::bgBezel); // the footer band moved down with the row

    UiEvents::key (link, juce::KeyPress::returnKey);
    state.sendSynchronousChangeMessage();
    EXPECT_EQ (editor->getHeight(), 452);
    EXPECT_FALSE (threshold.isVisible());
}

// Each check pairs a line pixel with the background one beside it, pinning where a line starts or
// stops: the divider reaches row 381 but not 383, 70 px above the bottom.
TEST_F (EditorShell, BandsHairlinesAndDividerAtTheirRows)
{
    auto editor = openEditor();
    const auto pixels = designPixels (*editor);
    EXPECT_EQ (pixels.getPixelAt (420, 20), C::bgBezel);   // header band
    EXPECT_EQ (pixels.getPixelAt (420, 35), C::lineSubtle); // its hairline
    EXPECT_EQ (pixels.getPixelAt (420, 36), C::bgPanel);
    EXPECT_EQ (pixels.getPixelAt (452, 100), C::lineSubtle); // column divider
    EXPECT_EQ (pixels.getPixelAt (453, 100), C::bgPanel);
    EXPECT_EQ (pixels.getPixelAt (452, 452 - 71), C::lineSubtle); // it ends 70 px above the bottom
    EXPECT_EQ (pixels.getPixelAt (452, 452 - 69), C::bgPanel);
    EXPECT_EQ (pixels.getPixelAt (350, 452 - 68), C::lineSubtle); // footer hairline
    EXPECT_EQ (pixels.getPixelAt (350, 452 - 30), C::bgBezel);
    EXPECT_EQ (pixels.getPixelAt (300, 254), C::lineSubtle); // the rule after "STEP"
}

// The button grows by more than 20 when the host bypasses, its right edge stays at 668, and undo,
// redo and A/B each move left by exactly the growth.
TEST_F (EditorShell, BypassFromTheHostWidensTheButtonAndMovesTheHeaderLeft)
{
    auto editor = openEditor();
    auto& undo = titled (*editor, "Undo");
    auto& redo = titled (*editor, "Redo");
    auto& ab = titled (*editor, "A/B compare");
    auto& bypass = only<Widgets::BypassButton> (*editor);
    const auto before = std::tuple (undo.getX(), redo.getX(), ab.getX(), bypass.getWidth());
    EXPECT_EQ (bypass.getRight(), 668);

    set ("bypass", 1.0f); // a host change, not a click
    const auto growth = bypass.getWidth() - std::get<3> (before);
    EXPECT_GT (growth, 20);
    EXPECT_EQ (bypass.getRight(), 668);
    EXPECT_EQ (undo.getX(), std::get<0> (before) - growth);
    EXPECT_EQ (redo.getX(), std::get<1> (before) - growth);
    EXPECT_EQ (ab.getX(), std::get<2> (before) - growth);
}

TEST_F (EditorShell, CtrlZUndoesAndCtrlShiftZRedoes)
{
    auto editor = openEditor();
    gesture ("depth", 20.0f);
    auto& c = content (*editor);
    // Ctrl+Z undoes the gesture that set depth to 20, restoring 62; Ctrl+Shift+Z redoes it; a
    // plain Z without the command modifier is not taken and changes nothing.
    EXPECT_TRUE (UiEvents::key (c, 'Z', UiEvents::command, 'z'));
    EXPECT_FLOAT_EQ (plain ("depth"), 62.0f);
    EXPECT_TRUE (UiEvents::key (c, 'Z', UiEvents::command.withFlags (juce::ModifierKeys::shiftModifier), 'Z'));
    EXPECT_FLOAT_EQ (plain ("depth"), 20.0f);
    EXPECT_FALSE (UiEvents::key (c, 'Z', {}, 'z'));
    EXPECT_FLOAT_EQ (plain ("depth"), 20.0f);
}

// A reading of 1.0 clips but 0.999 does not and shows about -0.0087 dB; each frame reads a peak
// and resets it to 0, so a peak is shown once.
TEST_F (EditorShell, FramesDriveMetersLocksAndThePresetStar)
{
    auto editor = openEditor();
    auto& in = only<Widgets::Meter> (*editor, 0);
    auto& out = only<Widgets::Meter> (*editor, 1);

    processor.inputPeak.store (0.999f);
    processor.outputPeak.store (1.0f);
    auto t = play (*editor, 1);
    EXPECT_FALSE (in.isClipped());
    EXPECT_TRUE (out.isClipped());
    EXPECT_NEAR (in.getLevel(), -0.0087f, 0.001f);
    EXPECT_EQ (processor.inputPeak.load(), 0.0f) << "each peak is taken once";

    auto& output = dynamic_cast<Widgets::Knob&> (titled (*editor, "OUTPUT"));
    // Turning auto gain on locks the output knob on the next frame, and turning it off unlocks it
    // again.
    set ("autoGain", 1.0f);
    t = play (*editor, 1, t);
    EXPECT_TRUE (output.isLocked());
    set ("autoGain", 0.0f);
    t = play (*editor, 1, t);
    EXPECT_FALSE (output.isLocked());

    // a change made without a broadcast shows its star within six frames
    auto& presetBox = only<Widgets::DropdownBox> (*editor, 0);
    EXPECT_EQ (presetBox.getText(), "Default");
    set ("depth", 10.0f);
    play (*editor, 6, t);
    EXPECT_EQ (presetBox.getText(), "Default *");
}

} // namespace
