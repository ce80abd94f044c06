#pragma once

#include <utility>
#include <vector>

// A preset compiled into the plug-in. It lists only the values that differ from the defaults;
// every other snapshot parameter takes its default when the preset loads.
struct FactoryPreset
{
    const char* name;
    std::vector<std::pair<const char*, float>> values; // parameter ID, plain value
};

// The five factory presets, in menu order; "Default" comes first.
const std::vector<FactoryPreset>& factoryPresets();
