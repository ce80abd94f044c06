/*
 * Builds the reverb-character menu from the parameter's own value strings and turns a chosen item
 * back into that parameter's value. show ties the two together through an asynchronous popup
 * anchored on the box.
 */
#include "editor/menus/CharacterMenu.h"

#include "engine/Parameters.h"

namespace CharacterMenu
{
namespace
{
juce::RangedAudioParameter& characterParameter (juce::AudioProcessorValueTreeState& parameters)
{
    auto* parameter = parameters.getParameter (ParamId::reverbCharacter);
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

Menus::Menu build (juce::AudioProcessorValueTreeState& parameters)
{
    const auto names = characterParameter (parameters).getAllValueStrings();
    // The raw value of the choice is its index, so truncating it picks the entry to tick.
    const auto current = static_cast<int> (parameters.getRawParameterValue (ParamId::reverbCharacter)->load());

    Menus::Menu menu;
    for (int i = 0; i < names.size(); ++i)
    {
        // Ids start at 1 because a dismissed popup reports 0.
        menu.push_back (Menus::Entry::item (i + 1, names[i].toUpperCase(), true, i == current));
        // Classic stands apart from the five alternative characters.
        if (i == 0)
            menu.push_back (Menus::Entry::separator());
    }
    return menu;
}

bool handle (int result, juce::AudioProcessorValueTreeState& parameters)
{
    auto& parameter = characterParameter (parameters);
    if (result < 1 || result > parameter.getAllValueStrings().size())
        return false;

    parameter.beginChangeGesture();
    // The choice index is mapped into the normalised range the host expects. For example, result 3
    // sets choice 2.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (static_cast<float> (result - 1)));
    parameter.endChangeGesture();
    return true;
}

void show (juce::Component& characterBox, juce::AudioProcessorValueTreeState& parameters, std::function<void()> onChosen)
{
    Menus::showAsync (build (parameters), characterBox, characterBox.getWidth(),
                      [&parameters, onChosen = std::move (onChosen)] (int result) {
                          if (handle (result, parameters) && onChosen)
                              onChosen();
                      });
}
} // namespace CharacterMenu
