#pragma once

// Whether a display is there for tests that open windows (ctest runs those under Xvfb).
//
// On a bare X server, with no window manager ever started, some atoms every desktop has do not
// exist yet; JUCE 7 looks those up only if they exist and then uses them unchecked, and
// outside a JUCE application nothing catches the X error, which ends the program. So they are
// created here first, as any desktop would have them. Call before the first window opens.
bool displayForWindows();
