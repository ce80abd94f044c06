#pragma once

#include <string_view>

// A small, iterative check that a document is plain well-formed XML of the kind Nadrel
// writes (a declaration, comments, nested elements with quoted attributes, text with the
// standard entities) before JUCE's recursive parser sees it. Crafted files can otherwise
// make that parser loop for ever or recurse until the stack runs out, which a host would
// experience as a hang or a crash when a project or preset is opened.
namespace XmlShape
{
inline constexpr int deepestNesting = 32;

bool isPlainWellFormed (std::string_view utf8);
}
