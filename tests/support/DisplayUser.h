#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// A user at the X display the tests run on (DISPLAY), through xdotool and ImageMagick's
// import: finds windows, moves the pointer, clicks, drags, types and takes screenshots.
// Positions are in screen pixels. Functions that can fail report it through their result; the
// pointer and keyboard functions return whether xdotool ran.
namespace DisplayUser
{
using Window = unsigned long;

// Whether xdotool and import are there to drive and see the display.
bool toolsPresent();

// Shown top-level windows whose name matches the regular expression.
std::vector<Window> windowsNamed (const juce::String& pattern);
// The window's place on the screen (empty when it is gone).
juce::Rectangle<int> windowBounds (Window window);
bool moveWindow (Window window, juce::Point<int> topLeft);
bool focusWindow (Window window);
juce::Rectangle<int> screenBounds();

bool pointAt (juce::Point<int> position);
bool click (juce::Point<int> position);
// Press at one point, move there in a few steps, release.
bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 6);
// Key names as xdotool takes them: "Tab", "ctrl+z", "Return", "Escape".
bool pressKeys (const juce::String& keys);
bool type (const juce::String& text);

// What the screen shows in the area, or in one window (an invalid image on failure).
juce::Image captureScreen (juce::Rectangle<int> area);
juce::Image captureWindow (Window window);
} // namespace DisplayUser
