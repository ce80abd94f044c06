// User preset files come from disk, other machines and other people: loading any bytes must
// never crash, and the parameters must stay inside their ranges afterwards.
#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static NadrelProcessor processor;
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("nadrel-fuzz-preset-" + juce::String (static_cast<int> (getpid())) + ".nadrelpreset");

    file.replaceWithData (data, size);
    processor.stateManager.loadPresetFile (file, "fuzzed");
    for (auto* p : processor.getParameters())
    {
        const auto v = p->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            std::abort();
    }
    return 0;
}
