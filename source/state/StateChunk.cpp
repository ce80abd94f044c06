#include "state/StateChunk.h"

#include "state/StateIds.h"

#include <cmath>

namespace StateChunk
{
namespace
{
    // The parameter tree's own node and property names.
    const juce::Identifier parameterNodeType { "PARAM" };
    const juce::Identifier parameterValueId { "value" };

    void dropNonFiniteValues (juce::ValueTree& state)
    {
        for (auto node : state)
            if (node.hasType (parameterNodeType) && node.hasProperty (parameterValueId)
                && ! std::isfinite (static_cast<double> (node.getProperty (parameterValueId))))
                node.removeProperty (parameterValueId, nullptr);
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
    if (data == nullptr)
        return {};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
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
