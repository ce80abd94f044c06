/*
 * Checks, on a real display, how the preset-name and licenses dialogs and the pop-up menus behave
 * when shown over an editor component sitting on the desktop. The OnDisplay fixture gives each
 * test a desktop component drawn with the editor's look-and-feel and a DialogSlot that holds the
 * current dialog. Each test shows a dialog into the slot, drives it with key presses or focus
 * changes, pumps the message loop with deliverPendingMessages, and then checks what reached the
 * callbacks and whether the slot emptied. TearDown tears things down in a fixed order and pumps
 * once more, so deferred deletions run before the next test.
 */
#include "editor/look/NadrelLookAndFeel.h"
#include "editor/menus/LicensesDialog.h"
#include "editor/menus/MenuModel.h"
#include "editor/menus/PresetNameDialog.h"
#include "support/AudioFiles.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/UiEvents.h"

#include <gtest/gtest.h>

// Alert windows and pop-up menus are windows of their own: these tests need a display (ctest
// runs them under Xvfb) and are skipped without one.
namespace
{
class OnDisplay : public ::testing::Test
{
protected:
    // Skipping leaves editor null, which TearDown must cope with; the 720 by 452 bounds are the
    // size EditorLayout gives at scale 1.0 with the panel closed.
    void SetUp() override
    {
        if (! displayForWindows())
            GTEST_SKIP() << "needs a display";
        editor = std::make_unique<juce::Component> ("editor");
        editor->setBounds (100, 100, 720, 452);
        editor->setLookAndFeel (&lookAndFeel);
        editor->addToDesktop (0);
        editor->setVisible (true);
    }

    // The slot is emptied first, so its dialog closes while the editor and the look-and-feel it
    // was drawn with still exist; editor is null when SetUp skipped, hence the check.
    void TearDown() override
    {
        slot.reset();
        if (editor != nullptr)
            editor->setLookAndFeel (nullptr);
        editor.reset();
        // Runs anything posted while closing (deferred deletes, completions) now, so it cannot
        // fire into the next test's objects.
        deliverPendingMessages();
    }

    // Returns whether the key was taken.
    bool press (int keyCode) { return UiEvents::key (*slot->current(), keyCode); }

    // Describes the current dialog's buttons as "text commandID shortcuts" joined by "|", sorted
    // by x so the string follows the screen; "Save 1 Return" means Save carries command ID 1 and
    // is registered for Return. Needs a dialog in the slot, since current() is dereferenced.
    juce::String buttonList() const
    {
        // left to right, as laid out
        std::vector<juce::TextButton*> found;
        for (auto* child : slot->current()->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child))
                found.push_back (button);
        std::sort (found.begin(), found.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });

        juce::StringArray buttons;
        for (auto* button : found)
        {
            juce::String shortcut;
            if (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::returnKey)))
                shortcut = " Return";
            if (button->isRegisteredForShortcut (juce::KeyPress (juce::KeyPress::escapeKey)))
                shortcut += " Escape";
            buttons.add (button->getButtonText() + " " + juce::String (button->getCommandID()) + shortcut);
        }
        return buttons.joinIntoString ("|");
    }

    NadrelLookAndFeel lookAndFeel;
    std::unique_ptr<juce::Component> editor;
    // Built with lookAndFeel, which is declared above it and so exists first and is destroyed
    // last.
    std::unique_ptr<DialogSlot> slot = std::make_unique<DialogSlot> (lookAndFeel);
};
} // namespace

// Each case shows the dialog afresh with "Mine" filled in: Return hands over the field's text
// exactly as it stands, leading and trailing spaces included, Escape hands over nothing, and
// either way the slot ends empty.
TEST_F (OnDisplay, PresetNameDialogHandsOverTheNameOnlyOnSave)
{
    struct Case
    {
        // Null leaves the prefilled text untouched, so Return must hand over "Mine" itself.
        const char* typed;
        int key;
        std::vector<juce::String> names; // what reaches the completion
    };
    const Case cases[] = {
        { nullptr, juce::KeyPress::returnKey, { "Mine" } },
        { " Vox: soft ", juce::KeyPress::returnKey, { " Vox: soft " } },
        { "Other", juce::KeyPress::escapeKey, {} },
    };
    for (const auto& c : cases)
    {
        std::vector<juce::String> names;
        PresetNameDialog::show (*slot, *editor, "Save preset", "Mine", [&] (const juce::String& name) { names.push_back (name); });
        auto& window = *slot->current();
        EXPECT_EQ (window.getName(), "Save preset");
        EXPECT_TRUE (window.getDescription().endsWith ("Name")) << window.getDescription();
        EXPECT_EQ (&window.getLookAndFeel(), &lookAndFeel);
        EXPECT_TRUE (window.isCurrentlyModal());
        EXPECT_EQ (buttonList(), "Save 1 Return|Cancel 0 Escape");
        ASSERT_NE (window.getTextEditor (PresetNameDialog::nameField), nullptr);
        EXPECT_EQ (window.getTextEditorContents (PresetNameDialog::nameField), "Mine");
        EXPECT_TRUE (window.getTextEditor (PresetNameDialog::nameField)->hasKeyboardFocus (false)) << "typing goes into the name";
        // The same when the window gets the focus only after it opened.
        juce::Component::unfocusAllComponents();
        // Focus given to the window itself must still land in the name field.
        window.grabKeyboardFocus();
        EXPECT_TRUE (window.getTextEditor (PresetNameDialog::nameField)->hasKeyboardFocus (false)) << "the focus came late";

        if (c.typed != nullptr)
            window.getTextEditor (PresetNameDialog::nameField)->setText (c.typed);
        EXPECT_TRUE (press (c.key));
        // Checked only after pumping, so a completion or close delivered as a message has run.
        deliverPendingMessages();
        EXPECT_EQ (names, c.names) << c.typed;
        EXPECT_EQ (slot->current(), nullptr);
    }
}

TEST_F (OnDisplay, LicencesDialogOffersTheNoticesOnlyWhenTheyAreThere)
{
    ScratchFolder scratch;
    const NoticesFile::Location notices { scratch / "Third-Party-Notices.txt", "inside the Nadrel plug-in (Nadrel.lv2)" };

    // Shows the default dialog, then replaces it through slot->show with one whose notices file
    // does not exist yet, so only Close is offered.
    LicensesDialog::show (*slot, *editor); // the test program's own place
    slot->show (LicensesDialog::create (notices, editor.get()), LicensesDialog::onResult (notices.file));
    EXPECT_EQ (buttonList(), "Close 0 Return") << "no notices file";

    // Once the file exists, "Open notices" appears, with command ID 1 and no shortcut, while Close
    // keeps Return.
    ASSERT_TRUE (notices.file.replaceWithText ("notices"));
    LicensesDialog::show (*slot, *editor, notices);
    EXPECT_EQ (slot->current()->getName(), "Licenses");
    EXPECT_EQ (buttonList(), "Open notices 1|Close 0 Return");
    // A focused button takes Return for itself, so the focus must be on Close.
    auto* focused = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (focused, nullptr);
    EXPECT_EQ (focused->getButtonText(), "Close");
    // The window often gets the focus only after it opened; JUCE then hands it on to the
    // window's default component, which must be Close too.
    juce::Component::unfocusAllComponents();
    slot->current()->grabKeyboardFocus();
    focused = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());
    ASSERT_NE (focused, nullptr);
    EXPECT_EQ (focused->getButtonText(), "Close") << "the focus came late";
    // Sent through the peer, as the system would deliver it, so the key goes to whatever holds
    // focus rather than to a chosen component.
    EXPECT_TRUE (slot->current()->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey)));
    deliverPendingMessages();
    EXPECT_EQ (slot->current(), nullptr) << "Return closes";
}

// Showing a second dialog into an occupied slot must delete the first, seen through the
// SafePointer going null after pumping, and leave exactly one modal component.
TEST_F (OnDisplay, ReplacingADialogLeavesOne)
{
    ScratchFolder scratch;
    const NoticesFile::Location notices { scratch / "missing.txt", "nowhere" };
    slot->show (LicensesDialog::create (notices, editor.get()), LicensesDialog::onResult (notices.file));
    juce::Component::SafePointer<juce::Component> first (slot->current());
    slot->show (LicensesDialog::create (notices, editor.get()), LicensesDialog::onResult (notices.file));
    deliverPendingMessages();
    EXPECT_EQ (first, nullptr);
    ASSERT_NE (slot->current(), nullptr);
    EXPECT_TRUE (slot->current()->isCurrentlyModal());
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 1);
}

// The first menu round proves a dismissal does reach the callback, with result 0, while the editor
// lives; the second round closes the editor with the rename dialog and a menu open, and neither
// callback may then be called.
TEST_F (OnDisplay, AnEditorClosedWithADialogOrAMenuOpenHearsNothing)
{
    std::vector<juce::String> names;
    PresetNameDialog::show (*slot, *editor, "Rename preset", "Mine", [&] (const juce::String& name) { names.push_back (name); });
    juce::Component::SafePointer<juce::Component> dialog (slot->current());

    auto anchor = std::make_unique<juce::Component>();
    anchor->setBounds (10, 10, 100, 24);
    editor->addAndMakeVisible (*anchor);
    std::vector<int> results;
    Menus::showAsync ({ Menus::Entry::item (1, "One") }, *anchor, 100, [&] (int result) { results.push_back (result); });
    deliverPendingMessages();
    auto& desktop = juce::Desktop::getInstance();
    juce::Component* menuWindow = nullptr;
    // The menu's window is the desktop component that is neither the editor nor the dialog.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (desktop.getComponent (i) != editor.get() && desktop.getComponent (i) != slot->current())
            menuWindow = desktop.getComponent (i);
    ASSERT_NE (menuWindow, nullptr) << "the menu is open";
    EXPECT_EQ (&menuWindow->getLookAndFeel(), &lookAndFeel) << "drawn in the editor's look";
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    deliverPendingMessages();
    EXPECT_EQ (results, std::vector<int> { 0 }) << "a dismissal reaches a living editor";

    Menus::showAsync ({ Menus::Entry::item (1, "One") }, *anchor, 100, [&] (int result) { results.push_back (result); });
    deliverPendingMessages();
    // The editor goes, as hosts close editors: its dialog first, then its components.
    slot.reset();
    anchor.reset();
    editor->setLookAndFeel (nullptr);
    editor.reset();
    // Dismissing after the editor has gone must not add a second result.
    juce::PopupMenu::dismissAllActiveMenus();
    deliverPendingMessages();
    EXPECT_EQ (dialog, nullptr);
    EXPECT_TRUE (names.empty());
    EXPECT_EQ (results, std::vector<int> { 0 });
}
