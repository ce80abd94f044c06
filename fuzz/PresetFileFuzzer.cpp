// User preset files come from disk, other machines and other people: loading any bytes must
// never crash, and the parameters must stay inside their ranges afterwards.
#include "FuzzSetup.h"
#include "engine/PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{
NadrelProcessor* processor = nullptr;
juce::File* presetFile = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startJuceForFuzzing();
    processor = new NadrelProcessor();
    presetFile = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                     .getChildFile ("nadrel-fuzz-preset-" + juce::String (static_cast<int> (getpid())) + ".nadrelpreset"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    presetFile->replaceWithData (data, size);
    processor->stateManager.loadPresetFile (*presetFile, "fuzzed");
    for (auto* p : processor->getParameters())
    {
        const auto v = p->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            std::abort();
    }
    return 0;
}
