#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A pop-up menu written down as plain data before it becomes a juce::PopupMenu, so that what a
// menu offers (ids, texts, ticks, enabled states, headers, separators, sub-menus) can be read
// without a window.
namespace Menus
{
struct Entry
{
    enum class Kind { item, header, separator, subMenu };

    Kind kind = Kind::item;
    int id = 0; // items only; the result the menu reports when the item is chosen
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    std::vector<Entry> subEntries; // sub-menus only

    static Entry item (int id, const juce::String& text, bool enabled = true, bool ticked = false);
    static Entry header (const juce::String& text);
    static Entry separator();
    static Entry subMenu (const juce::String& text, std::vector<Entry> entries);
};

using Menu = std::vector<Entry>;

juce::PopupMenu toPopupMenu (const Menu& menu);

// Shows the menu below the anchor in the anchor's look-and-feel, at least minimumWidth wide (in
// the anchor's own units: the menu is scaled like the anchor), without a nested event loop. The result (0 when the menu is
// dismissed) reaches onResult only while the anchor still exists, so a window closed with a
// menu open never hears from it.
void showAsync (const Menu& menu, juce::Component& anchor, int minimumWidth, std::function<void (int)> onResult);
} // namespace Menus
