/*
 * Drives the X display by running xdotool and ImageMagick's import through runTool, each with the
 * same timeout; a command succeeds when its exit status is 0. A pointer gesture is one xdotool
 * command line of chained sub-commands, so a press, its moves and its release go in a single run.
 * Screenshots pass through a temporary PNG that import writes and JUCE then loads.
 */
#include "support/DisplayUser.h"

#include "support/ToolRun.h"

namespace DisplayUser
{
namespace
{
// xdotool returns at once; a generous bound only catches a hung display.
constexpr int toolTimeoutMs = 15000;

bool xdotool (const juce::StringArray& args)
{
    juce::StringArray command ("xdotool");
    command.addArray (args);
    return runTool (command, toolTimeoutMs).status == 0;
}

// Every pointer gesture starts with this move, so the press or click lands at that point.
juce::StringArray at (juce::Point<int> p) { return { "mousemove", juce::String (p.x), juce::String (p.y) }; }

juce::Image capture (const juce::StringArray& importArgs)
{
    // The temporary file is removed when this object goes, after the picture has been loaded from
    // it; a failed run gives an invalid image.
    juce::TemporaryFile file (".png");
    juce::StringArray command ("/usr/bin/import");
    command.addArray (importArgs);
    command.add (file.getFile().getFullPathName());
    if (runTool (command, toolTimeoutMs).status != 0)
        return {};
    return juce::ImageFileFormat::loadFrom (file.getFile());
}
} // namespace

bool toolsPresent()
{
    return runTool ({ "xdotool", "version" }, toolTimeoutMs).status == 0 && juce::File ("/usr/bin/import").existsAsFile();
}

std::vector<Window> windowsNamed (const juce::String& pattern)
{
    const auto run = runTool ({ "xdotool", "search", "--onlyvisible", "--name", pattern }, toolTimeoutMs);
    std::vector<Window> windows;
    // Only lines made wholly of digits are window ids; containsOnly is also true of an empty line,
    // hence the second check.
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.trim().containsOnly ("0123456789") && line.trim().isNotEmpty())
            windows.push_back ((Window) line.trim().getLargeIntValue());
    return windows;
}

juce::Rectangle<int> windowBounds (Window window)
{
    const auto run = runTool ({ "xdotool", "getwindowgeometry", "--shell", juce::String ((juce::int64) window) }, toolTimeoutMs);
    if (run.status != 0)
        return {};
    juce::StringPairArray values;
    // The --shell output is KEY=VALUE lines; a key that is missing reads as 0.
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.containsChar ('='))
            values.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));
    return { values["X"].getIntValue(), values["Y"].getIntValue(), values["WIDTH"].getIntValue(), values["HEIGHT"].getIntValue() };
}

bool moveWindow (Window window, juce::Point<int> topLeft)
{
    return xdotool ({ "windowmove", juce::String ((juce::int64) window), juce::String (topLeft.x), juce::String (topLeft.y) });
}

bool focusWindow (Window window) { return xdotool ({ "windowfocus", "--sync", juce::String ((juce::int64) window) }); }

juce::Rectangle<int> screenBounds()
{
    const auto size = juce::StringArray::fromTokens (runTool ({ "xdotool", "getdisplaygeometry" }, toolTimeoutMs).output, false);
    // getdisplaygeometry prints the width and the height; the screen is taken to start at 0, 0.
    return { 0, 0, size[0].getIntValue(), size[1].getIntValue() };
}

bool pointAt (juce::Point<int> position) { return xdotool (at (position)); }

bool click (juce::Point<int> position)
{
    auto args = at (position);
    args.addArray ({ "click", "1" });
    return xdotool (args);
}

bool drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    auto args = at (from);
    args.addArray ({ "mousedown", "1" });
    // Point i lies i / steps of the way along, in whole pixels. From (0, 0) to (60, 30) in 6 steps
    // it passes (10, 5) and (20, 10), and the last step ends exactly at (60, 30).
    for (int i = 1; i <= steps; ++i)
        args.addArray (at (from + (to - from) * i / steps));
    args.addArray ({ "mouseup", "1" });
    return xdotool (args);
}

bool pressKeys (const juce::String& keys) { return xdotool ({ "key", keys }); }

// A 15 ms pause between keystrokes.
bool type (const juce::String& text) { return xdotool ({ "type", "--delay", "15", text }); }

juce::Image captureScreen (juce::Rectangle<int> area)
{
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight()) + "+" + juce::String (area.getX()) + "+"
                          + juce::String (area.getY());
    // +repage drops the crop's offset, so the image's own origin is the area's top left.
    return capture ({ "-window", "root", "-crop", geometry, "+repage" });
}

juce::Image captureWindow (Window window) { return capture ({ "-window", juce::String ((juce::int64) window) }); }
} // namespace DisplayUser
