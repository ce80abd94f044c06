/*
 * Builds each control nadrel-snapshot can draw alone, sized as the editor sizes it. Before a
 * control is constructed, the helpers set the shared processor's parameters into the state that
 * control is shown in, using setPlain. rows pairs each name with such a builder, and names and
 * find read that one static table in its order. Because a builder changes the shared processor,
 * Snapshot resets every parameter before running the next one.
 */
#include "WidgetTable.h"

#include "editor/look/Fonts.h"
#include "editor/look/TextDrawing.h"
#include "editor/KnobConfigs.h"
#include "editor/look/Icons.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/ABSwitch.h"
#include "editor/widgets/BypassButton.h"
#include "editor/widgets/Chip.h"
#include "editor/widgets/DropdownBox.h"
#include "editor/widgets/IconButton.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/ListenButton.h"
#include "editor/widgets/Meter.h"
#include "editor/widgets/Softkeys.h"
#include "editor/widgets/TextLink.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"

namespace WidgetTable
{
namespace
{
    // Takes a value in the parameter's own units and converts it to 0..1 for the host call; the id
    // must name an existing parameter, since the pointer is used without a check.
    void setPlain (NadrelProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    int labelWidth (const juce::String& text, float extra)
    {
        // Width of the label in the bold label font plus a fixed allowance for the control's
        // padding, rounded to a whole design pixel.
        return juce::roundToInt (Widgets::textWidth (Fonts::bold (10.0f, 0.06f), text) + extra);
    }

    std::unique_ptr<juce::Component> chip (NadrelProcessor& p, const char* id, const char* label, bool on)
    {
        // Chips and the listen button are toggles, so on and off are the plain values 1 and 0.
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
    std::unique_ptr<juce::Component> iconButton (const juce::Path& icon, const char* title, bool enabled)
    {
        auto control = std::make_unique<Widgets::IconButton> (icon, title);
        // The enabled state is fixed by the row, so redo can be shown disabled without any undo
        // history.
        control->enabledWhen = [enabled] { return enabled; };
        control->setSize (24, 24);
        return control;
    }

    std::unique_ptr<juce::Component> dropdown (const char* text, int width)
    {
        auto control = std::make_unique<Widgets::DropdownBox> (Tokens::Colour::bgDisplay);
        control->setText (text, Tokens::Colour::cyan, Tokens::Colour::lineSubtle);
        // Wide boxes, like the preset box at 156, get height 24; narrower ones, like the character
        // box at 148, get 28.
        control->setSize (width, width > 150 ? 24 : 28);
        return control;
    }

    std::unique_ptr<juce::Component> bypassButton (NadrelProcessor& p, bool bypassed)
    {
        setPlain (p, ParamId::bypass, bypassed ? 1.0f : 0.0f);
        auto control = std::make_unique<Widgets::BypassButton> (p.parameters);
        control->setSize (control->getPreferredWidth(), 24);
        return control;
    }

    std::unique_ptr<juce::Component> meter (const char* name, float levelDb, float peakDb, bool clipped)
    {
        auto control = std::make_unique<Widgets::Meter> (name);
        control->setReading (levelDb, peakDb, clipped);
        // At least 8 wide, otherwise the width of the name's text plus 0.6, rounded.
        control->setSize (juce::jmax (8, juce::roundToInt (Widgets::textWidth (Fonts::bold (10.0f, 0.06f), name) + 0.6f)), 58);
        return control;
    }

    // Knobs as the editor configures them, at the editor's sizes for their style.
    std::unique_ptr<juce::Component> knob (NadrelProcessor& p, KnobConfigs::Knob which, int height)
    {
        // The config's size gives the width, read before config is moved into the knob.
        auto config = KnobConfigs::make (which, p.parameters);
        const auto width = config.size;
        auto control = std::make_unique<Widgets::Knob> (p.parameters, p.stateManager, std::move (config));
        control->setSize (width, height);
        return control;
    }
} // namespace

// One row per control: its member name, then how it is built and in which state it is shown.
const std::vector<Row>& rows()
{
    // Built once on first use and kept for the program's life, so find can return pointers into
    // it.
    static const std::vector<Row> table {
        { "thresholdAutoChip", [] (NadrelProcessor& p) { return chip (p, ParamId::thresholdAuto, "AUTO", true); } },
        { "autoGainChip", [] (NadrelProcessor& p) { return chip (p, ParamId::autoGain, "AUTO GAIN", false); } },
        { "listenButton", [] (NadrelProcessor& p) { return listenButton (p, true); } },
        { "prevPreset", [] (NadrelProcessor&) { return iconButton (Icons::chevronLeft(), "Previous preset", true); } },
        { "presetBox", [] (NadrelProcessor&) { return dropdown ("A very long preset name that does not fit *", 156); } },
        { "nextPreset", [] (NadrelProcessor&) { return iconButton (Icons::chevronRight(), "Next preset", true); } },
        { "abSwitch",
          [] (NadrelProcessor& p) -> std::unique_ptr<juce::Component>
          {
              auto control = std::make_unique<Widgets::ABSwitch> (p.stateManager);
              control->setSize (58, 26);
              return control;
          } },
        { "undoButton", [] (NadrelProcessor&) { return iconButton (Icons::undo(), "Undo", true); } },
        { "redoButton", [] (NadrelProcessor&) { return iconButton (Icons::redo(), "Redo", false); } },
        { "bypassButton", [] (NadrelProcessor& p) { return bypassButton (p, false); } },
        { "bypassButtonBypassed", [] (NadrelProcessor& p) { return bypassButton (p, true); } },
        { "menuButton", [] (NadrelProcessor&) { return iconButton (Icons::menu(), "Menu", true); } },
        { "reverbTypeKeys",
          [] (NadrelProcessor& p) -> std::unique_ptr<juce::Component>
          {
              setPlain (p, ParamId::reverbType, 1.0f);
              auto control = std::make_unique<Widgets::Softkeys> (p.parameters, p.stateManager, ParamId::reverbType,
                                                                   juce::StringArray { "ROOM", "CHAMBER", "HALL" }, std::vector<int> { 46, 60, 42 });
              // The 148 width is the sum of the three key widths, 46 + 60 + 42.
              control->setSize (148, 28);
              return control;
          } },
        { "characterBox", [] (NadrelProcessor&) { return dropdown ("CLASSIC", 148); } },
        { "advancedLink",
          [] (NadrelProcessor&) -> std::unique_ptr<juce::Component>
          {
              auto control = std::make_unique<Widgets::TextLink> ("ADVANCED", 11.0f, Tokens::Colour::textSecondary);
              control->setIcon (&Icons::caretDown());
              control->setSize (control->getPreferredWidth(), 24);
              return control;
          } },
        { "inputMeter", [] (NadrelProcessor&) { return meter ("IN", -3.0f, -1.5f, false); } },
        { "outputMeter", [] (NadrelProcessor&) { return meter ("OUT", 1.0f, 1.0f, true); } },
        { "attackKnob", [] (NadrelProcessor& p) { return knob (p, KnobConfigs::Knob::attack, 68); } },
        { "thresholdKnob",
          [] (NadrelProcessor& p)
          {
              // The threshold knob is shown locked under auto threshold: auto is turned on first,
              // then the knob is locked with the text "locked" and a value provider fixed at
              // -31.5.
              setPlain (p, ParamId::thresholdAuto, 1.0f);
              auto control = knob (p, KnobConfigs::Knob::threshold, 68);
              dynamic_cast<Widgets::Knob&> (*control).setLocked (true, "locked");
              dynamic_cast<Widgets::Knob&> (*control).setLockedValueProvider ([] { return -31.5f; });
              return control;
          } },
        { "focusHighKnob", [] (NadrelProcessor& p) { return knob (p, KnobConfigs::Knob::focusHigh, 68); } },
        { "depthKnob", [] (NadrelProcessor& p) { return knob (p, KnobConfigs::Knob::depth, 161); } },
        { "amountKnob", [] (NadrelProcessor& p) { return knob (p, KnobConfigs::Knob::amount, 84); } },
        { "outputKnob",
          [] (NadrelProcessor& p)
          {
              // Auto gain off first, then output at -6 in its own units, both before the knob is
              // built.
              setPlain (p, ParamId::autoGain, 0.0f);
              setPlain (p, ParamId::output, -6.0f);
              return knob (p, KnobConfigs::Knob::output, 68);
          } },
    };
    return table;
}

juce::StringArray names()
{
    juce::StringArray result;
    // Names come in table order, which is also the gallery's drawing order and the order the help
    // lists them in.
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
