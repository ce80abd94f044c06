#pragma once

#include "editor/widgets/ListenButton.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

class NadrelProcessor;
class StateManager;

// The display at the top left of the editor: the last four seconds of the sidechain level with
// the threshold as a dashed line, and below it how far the track has stepped back. Bypassed, the
// curves dim behind a short notice; without a sidechain a notice says how to connect one.
// Fed once per editor frame by update(); the audio thread never touches it.
class Graph : public juce::Component
{
public:
    struct Sample
    {
        double time; // seconds, on the clock given to update()
        float level; // smoothed sidechain level, dB
        float duck;  // smoothed distance, 0 (in front) to 1 (fully back)
    };

    enum Mode
    {
        normal = 0,
        noSidechain = 1,
        bypassed = 2
    };

    // "AUTO" under the header while the threshold follows the sidechain.
    class AutoLabel : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        AutoLabel();
        void paint (juce::Graphics& g) override;
    };

    Graph (NadrelProcessor& processor, StateManager& stateManager);

    // One editor frame at `seconds` (any steadily rising clock): takes the readings, extends
    // the history, follows the parameters and repaints.
    void update (double seconds);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // What the graph holds, read-only.
    const std::vector<Sample>& history() const noexcept { return samples; }
    int currentMode() const noexcept { return mode; }
    float thresholdDb() const noexcept { return threshold; }
    const AutoLabel& autoLabelComponent() const noexcept { return autoLabel; }

private:
    // The plot at full opacity, or dimmed while bypassed.
    void paintGraph (juce::Graphics& g, float opacity);
    void paintTimeLabels (juce::Graphics& g, float opacity) const;
    void stroke (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type);
    void paintNotice (juce::Graphics& g) const;

    NadrelProcessor& processor;
    [[maybe_unused]] StateManager& stateManager; // handed to the listen button, which records undo steps
    Widgets::ListenButton listenButton;
    AutoLabel autoLabel;
    std::vector<Sample> samples;
    float level = -120.0f;
    float duck = 0.0f;
    double lastTick = 0.0;
    double now = 0.0;
    int mode = normal;
    float threshold = -24.0f;
    bool autoThreshold = true;

    // Looked up once; read on every frame.
    const std::atomic<float>& thresholdAutoValue;
    const std::atomic<float>& thresholdValue;
    const std::atomic<float>& bypassValue;

    // Reused by every paint, so drawing the curves does not reallocate their storage.
    juce::Path levelPath, distancePath, fillPath, outline;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Graph)
};
