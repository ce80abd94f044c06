#include "plugin/CreatedProcessor.h"

#include "engine/PluginProcessor.h"
#include "plugin/StandaloneProcessor.h"

namespace CreatedProcessor
{
namespace
{
    thread_local juce::AudioProcessor* lastCreated = nullptr;
}

void note (juce::AudioProcessor& processor) noexcept
{
    lastCreated = &processor;
}

juce::AudioProcessor* take() noexcept
{
    return std::exchange (lastCreated, nullptr);
}
} // namespace CreatedProcessor

// The entry point every JUCE plug-in format calls for a new instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // JUCE's standalone player drives main buses only: the app plays Nadrel with the sidechain
    // as inputs 3 and 4 of one bus.
    if (juce::PluginHostType::getPluginLoadedAs() == juce::AudioProcessor::wrapperType_Standalone)
        return new StandaloneProcessor();

    auto* processor = new NadrelProcessor();
    CreatedProcessor::note (*processor);
    return processor;
}
