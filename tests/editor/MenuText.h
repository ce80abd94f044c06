#pragma once

#include "editor/menus/MenuModel.h"

// A menu as lines of text, one per entry, for tables of expected menus:
//   "* 4 150 %"   an item: tick ("*" or " "), "-" when disabled, the id and the text
//   "# Factory"   a section header
//   "---"         a separator
//   "> Window size" a sub-menu, its entries below it indented by two spaces
juce::String menuText (const Menus::Menu& menu);

// The same lines read back from a juce::PopupMenu, to check the conversion.
juce::String menuText (const juce::PopupMenu& menu);
