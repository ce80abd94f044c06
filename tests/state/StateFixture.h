#pragma once

#include "engine/PluginProcessor.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

// One plug-in instance in a home of its own, with helpers that change parameters the way the
// host and the editor do.
class StateFixture : public ::testing::Test
{
protected:
    juce::RangedAudioParameter& parameter (const char* id) const;
    float plain (const char* id) const;
    // The host's way: no undo step of its own.
    void set (const char* id, float plainValue);
    // The editor's way: an undo step, then the change.
    void gesture (const char* id, float plainValue);

    ScopedHome home; // before the processor, which reads settings and presets when built
    NadrelProcessor processor;
    StateManager& state = processor.stateManager;
};

// Counts the StateManager's change messages, delivering them on demand instead of waiting
// for the message loop.
class ChangeMessages : private juce::ChangeListener
{
public:
    explicit ChangeMessages (StateManager& manager);
    ~ChangeMessages() override;

    // Whether at least one message went out since the last call.
    bool sent();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    StateManager& manager;
    int count = 0;
};

// The seventeen IDs that snapshots cover, in snapshot order.
std::vector<const char*> snapshotIds();
