/*
 * Builds each icon once, on its first call, into a function-local static path parsed from SVG path
 * data, and returns a reference so every widget shares the same geometry. Icons made of several
 * strokes go through pieces, which appends each parsed fragment as a separate sub-path. The
 * headphones icon also adds two rounded rectangles to its parsed path.
 */
#include "editor/look/Icons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

namespace Icons
{
juce::Path path (const char* svgPathData)
{
    // Null or empty text returns an empty path before the parser sees it.
    if (svgPathData == nullptr || *svgPathData == 0)
        return {};
    return juce::Drawable::parseSVGPath (svgPathData);
}

namespace
{
// Each piece is its own sub-path, so no line joins the strokes of one icon.
juce::Path pieces (std::initializer_list<const char*> data)
{
    juce::Path result;
    for (auto* piece : data)
        result.addPath (path (piece));
    return result;
}
} // namespace

const juce::Path& chevronLeft()
{
    static const juce::Path icon = path ("M10 3 L5 8 L10 13");
    return icon;
}

const juce::Path& chevronRight()
{
    static const juce::Path icon = path ("M6 3 L11 8 L6 13");
    return icon;
}

const juce::Path& undo()
{
    static const juce::Path icon = pieces ({ "M5 4 L2 7 L5 10", "M2 7 H10 A4 4 0 0 1 10 15 H8" });
    return icon;
}

const juce::Path& redo()
{
    static const juce::Path icon = pieces ({ "M11 4 L14 7 L11 10", "M14 7 H6 A4 4 0 0 0 6 15 H8" });
    return icon;
}

const juce::Path& menu()
{
    static const juce::Path icon = pieces ({ "M3 4 H13", "M3 8 H13", "M3 12 H13" });
    return icon;
}

const juce::Path& caretUp()
{
    static const juce::Path icon = path ("M2 6.5 L5 3.5 L8 6.5");
    return icon;
}

const juce::Path& caretDown()
{
    static const juce::Path icon = path ("M2 3.5 L5 6.5 L8 3.5");
    return icon;
}

const juce::Path& headphones()
{
    // An immediately invoked lambda lets the two rounded rectangles join the parsed arc inside the
    // one-time static initialisation.
    static const juce::Path icon = []
    {
        auto p = path ("M2 8 V6.5 A4 4 0 0 1 10 6.5 V8");
        p.addRoundedRectangle (1.5f, 7.5f, 2.0f, 3.0f, 0.8f);
        p.addRoundedRectangle (8.5f, 7.5f, 2.0f, 3.0f, 0.8f);
        return p;
    }();
    return icon;
}

const juce::Path& power()
{
    static const juce::Path icon = pieces ({ "M6 1 V6", "M3.2 3 A4 4 0 1 0 8.8 3" });
    return icon;
}
} // namespace Icons
