#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class NadrelProcessor;

// Nadrel as the standalone app plays it. JUCE's standalone player drives only a processor's
// main buses, so this shell gives Nadrel one input bus of up to four channels: 1-2 the track,
// 3-4 the sidechain (under JACK the ports "Input L/R" and "Sidechain L/R"). A mono input
// feeds both track channels; with fewer than three inputs the sidechain is silent. Everything
// else (state, editor, programs) is Nadrel's own.
class StandaloneProcessor : public juce::AudioProcessor
{
public:
    static constexpr int inputChannels = 4;

    StandaloneProcessor();
    ~StandaloneProcessor() override;

    NadrelProcessor& nadrel() noexcept { return *processor; }

    const juce::String getName() const override;
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    double getTailLengthSeconds() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;

    bool hasEditor() const override { return true; }
    // Nadrel's own editor, which both processors know as their active one, so each forgets
    // it when it goes (the window tells this one, the editor tells Nadrel).
    juce::AudioProcessorEditor* createEditor() override;

    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    std::unique_ptr<NadrelProcessor> processor;
    juce::AudioBuffer<float> work; // track 1-2, sidechain 3-4; Nadrel's output in 1-2

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneProcessor)
};
