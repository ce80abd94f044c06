/*
 * Describes menus as plain vectors of entries made by four factory functions, each setting only
 * the fields its kind uses. toPopupMenu converts them recursively into a juce::PopupMenu.
 * showAsync shows the result against an anchor component, with the anchor's look-and-feel.
 */
#include "editor/menus/MenuModel.h"

namespace Menus
{
Entry Entry::item (int id, const juce::String& text, bool enabled, bool ticked)
{
    Entry entry;
    entry.id = id;
    entry.text = text;
    entry.enabled = enabled;
    entry.ticked = ticked;
    return entry;
}

Entry Entry::header (const juce::String& text)
{
    Entry entry;
    entry.kind = Kind::header;
    entry.text = text;
    return entry;
}

Entry Entry::separator()
{
    Entry entry;
    entry.kind = Kind::separator;
    return entry;
}

Entry Entry::subMenu (const juce::String& text, std::vector<Entry> entries)
{
    Entry entry;
    entry.kind = Kind::subMenu;
    entry.text = text;
    entry.subEntries = std::move (entries);
    return entry;
}

juce::PopupMenu toPopupMenu (const Menu& menu)
{
    juce::PopupMenu popup;
    for (const auto& entry : menu)
    {
        switch (entry.kind)
        {
            // Items keep their ids, so the number handed to onResult is the id given to
            // Entry::item.
            case Entry::Kind::item: popup.addItem (entry.id, entry.text, entry.enabled, entry.ticked); break;
            case Entry::Kind::header: popup.addSectionHeader (entry.text); break;
            case Entry::Kind::separator: popup.addSeparator(); break;
            case Entry::Kind::subMenu:
                // Submenus convert recursively at any depth, and entry.enabled and entry.ticked
                // apply to the submenu's own row.
                popup.addSubMenu (entry.text, toPopupMenu (entry.subEntries), entry.enabled, nullptr, entry.ticked);
                break;
        }
    }
    return popup;
}

void showAsync (const Menu& menu, juce::Component& anchor, int minimumWidth, std::function<void (int)> onResult)
{
    // A minimum width of 0 sets no lower bound.
    const auto options = juce::PopupMenu::Options().withTargetComponent (&anchor).withMinimumWidth (minimumWidth);
    // A menu window takes no look from the component it is attached to.
    auto popup = toPopupMenu (menu);
    popup.setLookAndFeel (&anchor.getLookAndFeel());
    // The SafePointer turns null if the anchor is deleted while the menu is open. The result is
    // then dropped, so onResult never runs after its anchor is gone.
    popup.showMenuAsync (options, [safeAnchor = juce::Component::SafePointer<juce::Component> (&anchor),
                                                onResult = std::move (onResult)] (int result) {
        if (safeAnchor != nullptr && onResult)
            onResult (result);
    });
}
} // namespace Menus
