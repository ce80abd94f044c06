/*
 * Accepts XML only when it passes three checks in order: after trailing whitespace it ends with
 * '>', it passes XmlShape's structural scan, and JUCE parses it without error. parseUtf8 first
 * checks raw bytes as UTF-8, skipping one leading byte-order mark.
 */
#include "state/StrictXml.h"

#include "state/XmlShape.h"

#include <limits>

namespace StrictXml
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (! text.trimEnd().endsWithChar ('>'))
        return {};
    if (! XmlShape::isPlainWellFormed (text.toStdString()))
        return {};

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr || document.getLastParseError().isNotEmpty())
        return {};
    return root;
}

std::unique_ptr<juce::XmlElement> parseUtf8 (const char* bytes, size_t size)
{
    // Larger sizes cannot be passed as the int lengths that the JUCE calls below take.
    if (bytes == nullptr || size > static_cast<size_t> (std::numeric_limits<int>::max()))
        return {};

    if (size >= 3 && static_cast<unsigned char> (bytes[0]) == 0xef && static_cast<unsigned char> (bytes[1]) == 0xbb
        && static_cast<unsigned char> (bytes[2]) == 0xbf)
    {
        bytes += 3;
        size -= 3;
    }

    const auto length = static_cast<int> (size);
    if (! juce::CharPointer_UTF8::isValidString (bytes, length))
        return {};
    return parse (juce::String::fromUTF8 (bytes, length));
}
} // namespace StrictXml
