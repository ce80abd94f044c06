// Hosts hand back whatever bytes they stored (or what a corrupted project holds): restoring
// must never crash and must leave every parameter inside its range.
#include "FuzzSetup.h"
#include "engine/PluginProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
NadrelProcessor* processor = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startJuceForFuzzing();
    processor = new NadrelProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    processor->setStateInformation (data, static_cast<int> (size));
    for (auto* p : processor->getParameters())
    {
        const auto v = p->getValue();
        if (! (v >= 0.0f && v <= 1.0f))
            std::abort();
    }

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    return 0;
}
