/*
 * Holds the presets compiled into the plug-in as one function-local static table, built on the
 * first call and returned by reference, so every caller sees the same list. Each entry gives a
 * menu name and only the parameters it sets, as plain values keyed by parameter ID; "Default" sets
 * none.
 */
#include "state/FactoryPresets.h"

#include "engine/Parameters.h"

const std::vector<FactoryPreset>& factoryPresets()
{
    using namespace ParamId;
    // reverbType: 1 Chamber, 2 Hall; autoGain: 1 on.
    static const std::vector<FactoryPreset> presets {
        { "Default", {} },
        { "Vocal Space", { { carve, 40.0f }, { reverbType, 1.0f }, { focusLow, 200.0f }, { focusHigh, 5000.0f }, { autoGain, 1.0f } } },
        { "Gentle Push",
          { { depth, 35.0f }, { attack, 25.0f }, { release, 450.0f }, { carve, 20.0f }, { reverbLevel, -18.0f }, { reverbSize, 35.0f } } },
        { "Far Away",
          { { depth, 90.0f },
            { attack, 20.0f },
            { release, 600.0f },
            { carve, 30.0f },
            { reverbType, 2.0f },
            { reverbLevel, -8.0f },
            { reverbSize, 70.0f },
            { preDelay, 10.0f },
            { damping, 5.0f },
            { autoGain, 1.0f } } },
        { "Tight Duck",
          { { depth, 70.0f }, { attack, 5.0f }, { release, 150.0f }, { carve, 60.0f }, { reverbLevel, -20.0f }, { reverbSize, 25.0f }, { preDelay, 25.0f } } },
    };
    return presets;
}
