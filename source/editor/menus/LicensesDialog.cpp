/*
 * Builds the licences alert window and its completion, and shows them in a DialogSlot. create adds
 * buttons whose return values are the Result ids, and onResult acts on those ids. show puts both
 * into the slot and then grabs the focus, which FocusedAlertWindow routes to Close.
 */
#include "editor/menus/LicensesDialog.h"

#include "editor/menus/DesktopOpener.h"
#include "editor/menus/FocusedAlertWindow.h"

namespace LicensesDialog
{
juce::String message (const NoticesFile::Location& notices)
{
    return juce::String ("Nadrel ") + JucePlugin_VersionString + " by Kolvane Audio.\n\n"
         + "Nadrel uses third-party software and material under their own licences. The full notices are in the file \""
         + NoticesFile::fileName + "\" " + notices.place + ".";
}

namespace
{
juce::Button* closeButton (juce::Component& window)
{
    // The button is recognised by its command id, which must match the Result value given to
    // addButton.
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getCommandID() == close)
            return button;
    return nullptr;
}
} // namespace

std::unique_ptr<juce::AlertWindow> create (const NoticesFile::Location& notices, juce::Component* editor)
{
    auto window = std::make_unique<FocusedAlertWindow> ("Licenses", message (notices), juce::MessageBoxIconType::NoIcon, editor);
    // Without the notices file the dialog offers only Close.
    if (notices.file.existsAsFile())
        window->addButton ("Open notices", openNotices);
    window->addButton ("Close", close, juce::KeyPress (juce::KeyPress::returnKey));
    // A focused button takes Return for itself: the focus goes to Close, not "Open notices".
    window->focusTarget = [w = window.get()] { return closeButton (*w); };
    return window;
}

DialogSlot::Completion onResult (const juce::File& notices)
{
    // Only the path is captured. openDocument checks again that the file exists at the moment the
    // button is pressed.
    return [path = notices.getFullPathName()] (int result, juce::AlertWindow&) {
        if (result == openNotices && path.isNotEmpty())
            DesktopOpener::openDocument (juce::File (path));
    };
}

void show (DialogSlot& slot, juce::Component& editor, const NoticesFile::Location& notices)
{
    slot.show (create (notices, &editor), onResult (notices.file));
    // current() is the window that was just shown. Grabbing the focus here lets the traverser put
    // it on Close.
    if (auto* window = slot.current())
        window->grabKeyboardFocus();
}

// Looks up the notices for the running module and shows the dialog for that location.
void show (DialogSlot& slot, juce::Component& editor) { show (slot, editor, NoticesFile::locate (NoticesFile::runningModule())); }
} // namespace LicensesDialog
