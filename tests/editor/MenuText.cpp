/*
 * Renders both the Menus model and a juce::PopupMenu into the same line format, so tests can
 * compare them and check the conversion line by line. Each overload walks the entries recursively,
 * adds two spaces of indent per sub-menu level and joins the lines with newlines. An empty menu
 * gives an empty string.
 */
#include "editor/MenuText.h"

namespace
{
juce::String itemLine (bool ticked, bool enabled, int id, const juce::String& text)
{
    // Tick mark, enabled mark, id, then text: a ticked enabled item 4 "150 %" gives "* 4 150 %",
    // and an unticked disabled item 10002 "Rename..." gives " -10002 Rename...".
    return juce::String (ticked ? "*" : " ") + (enabled ? " " : "-") + juce::String (id) + " " + text;
}

void addLines (juce::StringArray& lines, const Menus::Menu& menu, const juce::String& indent)
{
    for (const auto& entry : menu)
    {
        switch (entry.kind)
        {
            case Menus::Entry::Kind::item: lines.add (indent + itemLine (entry.ticked, entry.enabled, entry.id, entry.text)); break;
            case Menus::Entry::Kind::header: lines.add (indent + "# " + entry.text); break;
            case Menus::Entry::Kind::separator: lines.add (indent + "---"); break;
            case Menus::Entry::Kind::subMenu:
                lines.add (indent + "> " + entry.text);
                addLines (lines, entry.subEntries, indent + "  ");
                break;
        }
    }
}

void addLines (juce::StringArray& lines, const juce::PopupMenu& menu, const juce::String& indent)
{
    // Separators are checked first, then headers, then sub-menus, and anything else is written as
    // an item, matching the model's four kinds.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            lines.add (indent + "---");
        else if (item.isSectionHeader)
            lines.add (indent + "# " + item.text);
        else if (item.subMenu != nullptr)
        {
            lines.add (indent + "> " + item.text);
            addLines (lines, *item.subMenu, indent + "  ");
        }
        else
            lines.add (indent + itemLine (item.isTicked, item.isEnabled, item.itemID, item.text));
    }
}
} // namespace

juce::String menuText (const Menus::Menu& menu)
{
    juce::StringArray lines;
    addLines (lines, menu, {});
    return lines.joinIntoString ("\n");
}

juce::String menuText (const juce::PopupMenu& menu)
{
    juce::StringArray lines;
    addLines (lines, menu, {});
    return lines.joinIntoString ("\n");
}
