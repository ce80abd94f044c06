#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class NadrelProcessor;

// The controls nadrel-snapshot can draw on their own, named as the editor's members. Each
// row builds its control on the processor's parameters and state, sized as the editor sizes
// it, and puts the processor into the state the control is shown in.
namespace WidgetTable
{
inline constexpr const char* galleryName = "gallery";

using Factory = std::function<std::unique_ptr<juce::Component> (NadrelProcessor&)>;

struct Row
{
    const char* name;
    Factory make;
};

const std::vector<Row>& rows();
juce::StringArray names();
const Row* find (const juce::String& name); // nullptr when there is no such control
} // namespace WidgetTable
