#pragma once

#include "editor/widgets/Clickable.h"

class StateManager;

namespace Widgets
{
// Two comparison slots side by side, "A" and "B"; the active half is raised and its letter
// lit. A click picks the half under the pointer; Space or Return swaps to the other slot.
class ABSwitch : public Clickable, private juce::ChangeListener
{
public:
    explicit ABSwitch (StateManager& state);
    ~ABSwitch() override;

    void paint (juce::Graphics& g) override;

private:
    void activate() override;
    void clickedAt (juce::Point<float> position) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    StateManager* state;
};
} // namespace Widgets
