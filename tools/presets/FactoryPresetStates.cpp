#include "FactoryPresetStates.h"

#include "engine/PluginProcessor.h"
#include "state/FactoryPresets.h"

std::vector<FactoryPresetState> factoryPresetStates()
{
    std::vector<FactoryPresetState> states;
    const auto count = static_cast<int> (factoryPresets().size());
    for (int index = 0; index < count; ++index)
    {
        // A fresh instance for each, so nothing of one preset's history reaches the next.
        NadrelProcessor processor;
        processor.stateManager.loadPreset (index);

        FactoryPresetState state { processor.stateManager.getPresetName(), {} };
        processor.getStateInformation (state.chunk);
        states.push_back (std::move (state));
    }
    return states;
}
