/*
 * Implements the fixture's helpers: parameter lookup by ID, plain values through each parameter's
 * range, host-style and editor-style changes, a listener that counts StateManager's change
 * messages, and the list of snapshot IDs.
 */
#include "state/StateFixture.h"

juce::RangedAudioParameter& StateFixture::parameter (const char* id) const
{
    auto* p = processor.parameters.getParameter (id);
    jassert (p != nullptr);
    return *p;
}

float StateFixture::plain (const char* id) const
{
    auto& p = parameter (id);
    return p.convertFrom0to1 (p.getValue());
}

void StateFixture::set (const char* id, float plainValue)
{
    auto& p = parameter (id);
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
}

void StateFixture::gesture (const char* id, float plainValue)
{
    // Called before the gesture so StateManager takes the change as the user's and records an undo
    // step for it.
    state.beginUserChange();
    auto& p = parameter (id);
    p.beginChangeGesture();
    p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    p.endChangeGesture();
}

ChangeMessages::ChangeMessages (StateManager& m) : manager (m)
{
    manager.addChangeListener (this);
    sent(); // a message posted before anyone listened is not ours
}

ChangeMessages::~ChangeMessages()
{
    manager.removeChangeListener (this);
}

bool ChangeMessages::sent()
{
    // Delivers queued change messages now, so count includes them before it is read and reset.
    manager.dispatchPendingMessages();
    const bool any = count > 0;
    count = 0;
    return any;
}

std::vector<const char*> snapshotIds()
{
    std::vector<const char*> ids;
    for (const auto& definition : ParamLayout::definitions)
        if (juce::String (definition.id) != ParamId::bypass && juce::String (definition.id) != ParamId::listen)
            ids.push_back (definition.id);
    return ids;
}
