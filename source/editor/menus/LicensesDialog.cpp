#include "editor/menus/LicensesDialog.h"

#include "editor/menus/DesktopOpener.h"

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
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getCommandID() == close)
            return button;
    return nullptr;
}

// "Close" is where the keyboard focus lands whenever the window gets it. The window usually
// gets it after it opened (the X server or a window manager hands it over), and JUCE then
// gives it to the first button, "Open notices", so Return would open the notices; Tab order
// stays as the buttons read.
struct CloseFirst : juce::KeyboardFocusTraverser
{
    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        if (auto* button = parent != nullptr ? closeButton (*parent) : nullptr)
            return button;
        return juce::KeyboardFocusTraverser::getDefaultComponent (parent);
    }
};

class Window : public juce::AlertWindow
{
public:
    using juce::AlertWindow::AlertWindow;

    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override { return std::make_unique<CloseFirst>(); }
};
} // namespace

std::unique_ptr<juce::AlertWindow> create (const NoticesFile::Location& notices, juce::Component* editor)
{
    auto window = std::make_unique<Window> ("Licenses", message (notices), juce::MessageBoxIconType::NoIcon, editor);
    if (notices.file.existsAsFile())
        window->addButton ("Open notices", openNotices);
    window->addButton ("Close", close, juce::KeyPress (juce::KeyPress::returnKey));
    return window;
}

DialogSlot::Completion onResult (const juce::File& notices)
{
    return [path = notices.getFullPathName()] (int result, juce::AlertWindow&) {
        if (result == openNotices && path.isNotEmpty())
            DesktopOpener::openDocument (juce::File (path));
    };
}

void show (DialogSlot& slot, juce::Component& editor, const NoticesFile::Location& notices)
{
    slot.show (create (notices, &editor), onResult (notices.file));
    if (auto* window = slot.current())
        if (auto* button = closeButton (*window))
            button->grabKeyboardFocus();
}

void show (DialogSlot& slot, juce::Component& editor) { show (slot, editor, NoticesFile::locate (NoticesFile::runningModule())); }
} // namespace LicensesDialog
