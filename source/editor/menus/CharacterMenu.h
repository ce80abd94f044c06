#pragma once

#include "editor/menus/MenuModel.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The menu behind the character box: Classic, a separator, then the five alternative
// characters, each in capitals, the current one ticked.
namespace CharacterMenu
{
// Item i + 1 picks choice i of the "reverbCharacter" parameter.
Menus::Menu build (juce::AudioProcessorValueTreeState& parameters);

// Sets the chosen character as one gesture for the host. No undo step of its own: an undo
// after it returns to the values of the last edit, the earlier character included. False for
// a dismissed menu.
bool handle (int result, juce::AudioProcessorValueTreeState& parameters);

// Shown below the box and at least as wide; onChosen runs after a character was set.
void show (juce::Component& characterBox, juce::AudioProcessorValueTreeState& parameters, std::function<void()> onChosen);
} // namespace CharacterMenu
