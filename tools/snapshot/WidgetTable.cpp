#include "WidgetTable.h"

#include "editor/look/Fonts.h"
#include "editor/look/TextDrawing.h"
#include "editor/widgets/Chip.h"
#include "editor/widgets/ListenButton.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

namespace WidgetTable
{
namespace
{
    void setPlain (NadrelProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    int labelWidth (const juce::String& text, float extra)
    {
        return juce::roundToInt (Widgets::textWidth (Fonts::bold (10.0f, 0.06f), text) + extra);
    }

    std::unique_ptr<juce::Component> chip (NadrelProcessor& p, const char* id, const char* label, bool on)
    {
        setPlain (p, id, on ? 1.0f : 0.0f);
        auto control = std::make_unique<Widgets::Chip> (p.parameters, p.stateManager, id, label, juce::String());
        control->setSize (labelWidth (label, 35.0f), 24);
        return control;
    }

    std::unique_ptr<juce::Component> listenButton (NadrelProcessor& p, bool on)
    {
        setPlain (p, ParamId::listen, on ? 1.0f : 0.0f);
        auto control = std::make_unique<Widgets::ListenButton> (p.parameters, p.stateManager);
        control->setSize (labelWidth ("LISTEN", 33.0f), 22);
        return control;
    }
} // namespace

// One row per control: its member name, then how it is built and in which state it is shown.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table {
        { "thresholdAutoChip", [] (NadrelProcessor& p) { return chip (p, ParamId::thresholdAuto, "AUTO", true); } },
        { "autoGainChip", [] (NadrelProcessor& p) { return chip (p, ParamId::autoGain, "AUTO GAIN", false); } },
        { "listenButton", [] (NadrelProcessor& p) { return listenButton (p, true); } },
    };
    return table;
}

juce::StringArray names()
{
    juce::StringArray result;
    for (const auto& row : rows())
        result.add (row.name);
    return result;
}

const Row* find (const juce::String& name)
{
    for (const auto& row : rows())
        if (name == row.name)
            return &row;
    return nullptr;
}
} // namespace WidgetTable
