#include "state/StateChunk.h"

#include "engine/NumberText.h"

#include "state/StateIds.h"
#include "state/StrictXml.h"

#include <algorithm>
#include <cmath>

namespace StateChunk
{
namespace
{
    // The parameter tree's own node and property names.
    const juce::Identifier parameterNodeType { "PARAM" };
    const juce::Identifier parameterValueId { "value" };

    constexpr juce::uint32 magicNumber = 0x21324356; // "VC2!"
    constexpr int headerSize = 8;

    // The XML of JUCE's binary wrapper, read by the rules of getXmlFromBinary: a stored length
    // larger than the data reads what is there, a length of 0 or less reads nothing.
    std::unique_ptr<juce::XmlElement> wrappedXml (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt (data) != magicNumber)
            return {};
        const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
        if (storedLength <= 0)
            return {};
        const auto* text = static_cast<const char*> (data) + headerSize;
        auto length = static_cast<size_t> (juce::jmin (sizeInBytes - headerSize, storedLength));
        // The text ends at the first zero byte, as the framework's reader has it.
        length = static_cast<size_t> (std::find (text, text + length, '\0') - text);
        return StrictXml::parseUtf8 (text, length);
    }

    // Values are read here, not by the framework: its reader overflows on texts with a long
    // exponent. A value written with an exponent is stored back as the number it reads as.
    void dropNonFiniteValues (juce::ValueTree& state)
    {
        for (auto node : state)
            if (node.hasType (parameterNodeType) && node.hasProperty (parameterValueId))
            {
                const auto& stored = node.getProperty (parameterValueId);
                const auto value = NumberText::toDouble (stored);
                if (! std::isfinite (value))
                    node.removeProperty (parameterValueId, nullptr);
                else if (stored.isString() && stored.toString().containsAnyOf ("eE"))
                    node.setProperty (parameterValueId, value, nullptr);
            }
    }
} // namespace

void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    auto state = parameters.copyState();
    state.setProperty (StateIds::stateVersionId, StateIds::stateVersion, nullptr);
    destination.reset();
    if (const auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

juce::ValueTree read (const void* data, int sizeInBytes)
{
    const auto xml = wrappedXml (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (StateIds::stateType.toString()))
        return {};

    const auto parsed = juce::ValueTree::fromXml (*xml);
    if (! parsed.isValid())
        return {};

    // Keep the tree's type exact, so the next save writes "Nadrel" again.
    juce::ValueTree state (StateIds::stateType);
    state.copyPropertiesAndChildrenFrom (parsed, nullptr);
    dropNonFiniteValues (state);
    return state;
}
} // namespace StateChunk
