#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The one modal window an editor may have open. A new dialog replaces the open one. The
// caller's completion runs while the window still exists (so it can read the window's text
// fields), and only for the dialog that is still the current one of a slot that still exists;
// the window is deleted afterwards from a message of its own, once the modal machinery has let
// go of it. A replaced dialog's late completion, or one that arrives after the editor closed,
// is ignored.
//
// Dialogs are told apart by a serial number, not by address: a new window may well be
// allocated where a replaced one lived.
//
// Window is juce::AlertWindow in the editor; any component works (the tests use plain ones,
// which need no display).
template <typename Window>
class BasicDialogSlot
{
public:
    using Completion = std::function<void (int result, Window& window)>;

    // The look-and-feel must outlive the slot.
    explicit BasicDialogSlot (juce::LookAndFeel& lookAndFeelForDialogs) : lookAndFeel (lookAndFeelForDialogs) {}
    ~BasicDialogSlot() { close(); }

    void show (std::unique_ptr<Window> window, Completion completion)
    {
        close();
        if (window == nullptr)
            return;

        dialog = std::move (window);
        const auto serial = ++lastSerial;
        dialog->setLookAndFeel (&lookAndFeel);

        juce::WeakReference<BasicDialogSlot> slot (this);
        dialog->enterModalState (true, juce::ModalCallbackFunction::create ([slot, serial, completion = std::move (completion)] (int result) {
                                     if (! isCurrent (slot, serial))
                                         return;
                                     if (completion)
                                         completion (result, *slot->dialog);
                                     juce::MessageManager::callAsync ([slot, serial] {
                                         if (isCurrent (slot, serial))
                                             slot->close();
                                     });
                                 }),
                                 false);
    }

    // Deletes the open dialog, if any; its completion will not run.
    void close()
    {
        if (dialog != nullptr)
            dialog->setLookAndFeel (nullptr);
        dialog.reset();
    }

    Window* current() const noexcept { return dialog.get(); }

private:
    static bool isCurrent (const juce::WeakReference<BasicDialogSlot>& slot, juce::uint64 serial)
    {
        return slot != nullptr && slot->dialog != nullptr && slot->lastSerial == serial;
    }

    juce::LookAndFeel& lookAndFeel;
    std::unique_ptr<Window> dialog;
    juce::uint64 lastSerial = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (BasicDialogSlot)
    JUCE_DECLARE_NON_COPYABLE (BasicDialogSlot)
};

using DialogSlot = BasicDialogSlot<juce::AlertWindow>;
