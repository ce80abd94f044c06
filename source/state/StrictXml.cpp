#include "state/StrictXml.h"

namespace StrictXml
{
std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    if (! text.trimEnd().endsWithChar ('>'))
        return {};

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr || document.getLastParseError().isNotEmpty())
        return {};
    return root;
}
} // namespace StrictXml
