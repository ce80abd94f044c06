#pragma once

#include <juce_core/juce_core.h>

// Hands a folder or a document to the desktop (the file manager, the default text viewer) and
// returns at once, whether or not the desktop has anything to open it with.
namespace DesktopOpener
{
// False when nothing could be started.
bool showFolder (const juce::File& folder);
bool openDocument (const juce::File& document);
} // namespace DesktopOpener
