#pragma once

#include "editor/menus/DialogSlot.h"
#include "editor/menus/NoticesFile.h"

// The licences dialog: who made Nadrel, and where the third-party notices are, with a button
// that opens them when they are there.
namespace LicensesDialog
{
enum Result
{
    close = 0,
    openNotices = 1,
};

juce::String message (const NoticesFile::Location& notices);

// "Open notices" only while the notices file exists; "Close" answers Return and is where the
// keyboard focus lands when the window gets it.
std::unique_ptr<juce::AlertWindow> create (const NoticesFile::Location& notices, juce::Component* editor);

// Opens the notices on "Open notices" if the file is still there.
DialogSlot::Completion onResult (const juce::File& notices);

// Shows the dialog in the slot with the keyboard focus on "Close" (a focused button takes
// Return for itself).
void show (DialogSlot& slot, juce::Component& editor, const NoticesFile::Location& notices);
// The same for the notices of the running format.
void show (DialogSlot& slot, juce::Component& editor);
} // namespace LicensesDialog
