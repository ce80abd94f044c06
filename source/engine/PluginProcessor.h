#pragma once

#include "engine/Carve.h"
#include "engine/Detector.h"
#include "engine/DistanceGain.h"
#include "engine/OutputStage.h"
#include "engine/Parameters.h"
#include "engine/ReverbSend.h"
#include "engine/SidechainCheck.h"
#include "reverb/ReverbCharacters.h"
#include "state/StateManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

// One instance of the plug-in: owns the parameters, every piece of signal-processing state
// and the readings the editor shows. Nothing here depends on an editor being open.
class NadrelProcessor : public juce::AudioProcessor
{
public:
    NadrelProcessor();
    ~NadrelProcessor() override;

    // Host answers
    const juce::String getName() const override { return "Nadrel"; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 5.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    juce::AudioProcessorParameter* getBypassParameter() const override { return bypassParameter; }
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;

    // Lifecycle
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    // State
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    int getSubBlockSize() const noexcept { return subBlockSize; }

    // True once the reverb that plays is the one the parameters ask for (for Nimbus: its
    // response is built and loaded). Offline renders wait for this before they start.
    bool isReverbSettled() const noexcept { return reverb.isSettled(); }

    // Silence on the track and the sidechain with everything rung out costs next to nothing:
    // the track's path and the reverb rest (the output is the same). Off, everything always
    // runs, for comparisons. isResting: the last sub-block rested, reverb included.
    void setSilenceShortcut (bool enabled) noexcept;
    bool isResting() const noexcept { return trackResting && reverb.isResting(); }

    juce::AudioProcessorValueTreeState parameters;
    StateManager stateManager; // after parameters: it reads them when it is built

    // Readings for the editor (see Readings.h for the protocol).
    std::atomic<float> sidechainLevelDb { 0.0f };
    std::atomic<float> duckPeak { 0.0f };
    std::atomic<float> inputPeak { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> autoThresholdDb { 0.0f };
    std::atomic<float> autoGainDb { 0.0f };
    std::atomic<bool> sidechainActive { false };

private:
    static BusesProperties busLayout();

    // The smoothed parameters' targets, mapped from the raw values the same way for each
    // block and for reset.
    struct SmoothedTargets
    {
        float depth = 0.0f;       // 0 to 1
        float reverbLevel = 0.0f; // linear
        float carve = 0.0f;       // 0 to 1
        OutputStage::Targets output;
    };

    std::atomic<float>* rawParameter (const char* id) const;
    // Returns the largest magnitude left in the view.
    // fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
    template <int fixedLength>
    static float sanitise (juce::AudioBuffer<float>& view, int variableLength) noexcept;
    SmoothedTargets smoothedTargets() const noexcept;
    void snapSmoothers() noexcept;
    void beginBlock() noexcept;
    void handOffReverbParameters() noexcept;
    template <int fixedLength>
    void processCall (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain) noexcept;
    template <int fixedLength>
    void processSubBlock (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, bool sidechainUsed, int start,
                          int variableLength) noexcept;
    template <int fixedLength>
    void distanceSpans (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, bool sidechainUsed, int start,
                        int variableLength, int channels) noexcept;
    template <int fixedLength>
    bool trackRests (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, bool sidechainUsed, int start,
                     int variableLength, int channels) noexcept;
    void restTrack (juce::AudioBuffer<float>& main, int start, int length, int channels) noexcept;

    // Raw parameter values, read once per block (a few once per sub-block).
    std::atomic<float>* depthValue = nullptr;
    std::atomic<float>* attackValue = nullptr;
    std::atomic<float>* releaseValue = nullptr;
    std::atomic<float>* mixValue = nullptr;
    std::atomic<float>* outputValue = nullptr;
    std::atomic<float>* thresholdValue = nullptr;
    std::atomic<float>* focusLowValue = nullptr;
    std::atomic<float>* focusHighValue = nullptr;
    std::atomic<float>* reverbTypeValue = nullptr;
    std::atomic<float>* reverbSizeValue = nullptr;
    std::atomic<float>* preDelayValue = nullptr;
    std::atomic<float>* dampingValue = nullptr;
    std::atomic<float>* reverbLevelValue = nullptr;
    std::atomic<float>* bypassValue = nullptr;
    std::atomic<float>* listenValue = nullptr;
    std::atomic<float>* autoGainValue = nullptr;
    std::atomic<float>* carveValue = nullptr;
    std::atomic<float>* thresholdAutoValue = nullptr;
    std::atomic<float>* reverbCharacterValue = nullptr;

    juce::AudioParameterBool* bypassParameter = nullptr;

    // The raw values the smoothers' targets, the pre-delay and the detector's filters were last
    // set from (NaN: none).
    using HandedOver = std::array<float, 12>;
    HandedOver handedOver {};

    double sampleRate = 44100.0;

    Detector detector;
    DistanceGain distanceGain;
    ReverbCharacters reverb;
    ReverbSend reverbSend; // holds the pre-delay line

    // Carries the send into the reverb, then the reverb's output back to the output stage.
    juce::AudioBuffer<float> reverbBuffer;

    Carve carve;
    SidechainCheck sidechainCheck;
    OutputStage outputStage;

    // The unprocessed input of the current sub-block, for mix and bypass.
    juce::AudioBuffer<float> dryBuffer;
    int subBlockSize = 512;

    bool silenceShortcut = true;
    bool trackResting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NadrelProcessor)
};
