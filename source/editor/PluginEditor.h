#pragma once

#include "editor/MeterBallistics.h"
#include "editor/Tickable.h"
#include "editor/menus/DialogSlot.h"
#include "editor/graph/Graph.h"
#include "editor/look/NadrelLookAndFeel.h"
#include "editor/widgets/ABSwitch.h"
#include "editor/widgets/BypassButton.h"
#include "editor/widgets/Chip.h"
#include "editor/widgets/DropdownBox.h"
#include "editor/widgets/IconButton.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/Meter.h"
#include "editor/widgets/Softkeys.h"
#include "editor/widgets/TextLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class NadrelProcessor;
class StateManager;

// Nadrel's window: a fixed 720-wide design surface (452 high, 548 with the advanced panel)
// drawn through one uniform scale to one of five window sizes. It owns every control, keeps
// them in step with the processor at about 60 frames a second, and mirrors the state manager
// (preset name, undo and redo, A/B slot, advanced panel, window size, tooltips).
class NadrelEditor : public juce::AudioProcessorEditor, public Tickable, private juce::Timer, private juce::ChangeListener
{
public:
    explicit NadrelEditor (NadrelProcessor& processor);
    ~NadrelEditor() override;

    void resized() override;

    // Places every control; also run when the bypass label changes width.
    void layout();
    // One frame of refresh at `now` seconds (the timer passes the high-resolution clock).
    void tick (double now) override;
    // From now on only tick refreshes the window, and the knobs' flashes and undo grouping
    // run on the ticks' clock.
    void stopOwnClock() override;
    void updateFromState();
    void updateCharacterText();

    void showMainMenu();
    void showCharacterMenu();
    void showLicenses();
    void showPresetMenu();
    void askForPresetName (const juce::String& title, const juce::String& initialName, std::function<void (const juce::String&)> onName);

    float getScale() const noexcept { return scale; }
    bool isAdvancedOpen() const noexcept { return advancedOpen; }

private:
    class Content : public juce::Component
    {
    public:
        explicit Content (NadrelEditor& editor);
        ~Content() override;

        void paint (juce::Graphics& g) override;
        void paintOverChildren (juce::Graphics& g) override;
        bool keyPressed (const juce::KeyPress& key) override;

        void showTooltips (bool shown, juce::LookAndFeel& lookAndFeel);

    private:
        NadrelEditor& editor;
        std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    };

    // A press anywhere in the window hides the Tab-focus ring.
    class FocusMarkClearer : public juce::MouseListener
    {
    public:
        void mouseDown (const juce::MouseEvent& event) override;
    };

    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void refreshPresetText();
    void stepPreset (int direction);
    void applyLocks();

    NadrelProcessor& processor;
    StateManager& state;
    NadrelLookAndFeel lookAndFeel;
    Content content;
    FocusMarkClearer focusMarkClearer;
    Widgets::IconButton prevPreset;
    Widgets::DropdownBox presetBox;
    Widgets::IconButton nextPreset;
    Widgets::ABSwitch abSwitch;
    Widgets::IconButton undoButton;
    Widgets::IconButton redoButton;
    Widgets::BypassButton bypassButton;
    Widgets::IconButton menuButton;
    Graph graph;
    Widgets::Knob attackKnob, releaseKnob, carveKnob, thresholdKnob;
    Widgets::Chip thresholdAutoChip;
    Widgets::Knob focusLowKnob, focusHighKnob, depthKnob;
    Widgets::Softkeys reverbTypeKeys;
    Widgets::DropdownBox characterBox;
    Widgets::Knob amountKnob, sizeKnob, preDelayKnob, dampingKnob, mixKnob, outputKnob;
    Widgets::Chip autoGainChip;
    Widgets::Meter inputMeter, outputMeter;
    MeterBallistics inputBallistics, outputBallistics;
    Widgets::TextLink advancedLink;
    std::unique_ptr<juce::Drawable> logo;
    float dividerX = 0.0f;
    float logoX = 0.0f;
    float makerWidth = 0.0f;
    bool advancedOpen = false;
    float scale = 1.0f;
    int frameCounter = 0;
    double lastTick = 0.0; // seconds, the time of the latest frame
    DialogSlot dialog { lookAndFeel }; // the one dialog that may be open

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NadrelEditor)
};
