/*
 * Extracts the plug-in's own state tree from a host's saved state. For VST3 it decodes the base64
 * text of the IComponent element in the host's XML. For LV2 it decodes the base64 text after the
 * StateString property. The decoded bytes are parsed as JUCE binary XML into a ValueTree, from
 * which parameterValue reads the value of the child whose id matches.
 */
#include "PluginChunk.h"

namespace PluginChunk
{
namespace
{
    juce::ValueTree treeFromChunk (const juce::MemoryBlock& chunk)
    {
        if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), int (chunk.getSize())))
            return juce::ValueTree::fromXml (*xml);
        return {};
    }

    juce::MemoryBlock fromBase64 (const juce::String& text)
    {
        juce::MemoryBlock block;
        // A failed decode yields an empty block rather than a partial one, so treeFromChunk then
        // returns an invalid tree.
        if (! block.fromBase64Encoding (text))
            block.reset();
        return block;
    }

    // JUCE's VST3 host keeps each VST3 state as base64 text in an element of its own.
    juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& hostState)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), int (hostState.getSize()));
        const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;
        return component != nullptr ? fromBase64 (component->getAllSubText().trim()) : juce::MemoryBlock {};
    }

    // JUCE's LV2 wrapper stores its chunk under the plug-in's StateString property.
    juce::MemoryBlock lv2StateString (const juce::MemoryBlock& hostState)
    {
        const auto text = hostState.toString();
        const auto property = juce::String (":StateString> \"");
        const auto start = text.indexOf (property);
        if (start < 0)
            return {};
        const auto from = start + property.length();
        // This takes the text between the quote that ends the property marker and the next quote
        // after it.
        return fromBase64 (text.substring (from, text.indexOfChar (from, '"')));
    }
} // namespace

juce::ValueTree inHostState (const juce::MemoryBlock& hostState, BundleFormat format)
{
    return treeFromChunk (format == BundleFormat::vst3 ? vst3ComponentState (hostState) : lv2StateString (hostState));
}

std::optional<float> parameterValue (const juce::ValueTree& state, const juce::String& id)
{
    const auto node = state.getChildWithProperty ("id", id);
    if (! node.isValid() || ! node.hasProperty ("value"))
        return std::nullopt;
    // The property is read as a double first and then narrowed to float.
    return float (double (node.getProperty ("value")));
}

std::optional<float> parameterValue (juce::AudioPluginInstance& plugin, BundleFormat format, const juce::String& id)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return parameterValue (inHostState (state, format), id);
}
} // namespace PluginChunk
