#include "plugin/StandaloneProcessor.h"

#include "engine/PluginProcessor.h"

StandaloneProcessor::StandaloneProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::discreteChannels (inputChannels), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      processor (std::make_unique<NadrelProcessor>())
{
    // Nadrel's default layout: stereo track, stereo sidechain, stereo output.
    processor->enableAllBuses();
}

StandaloneProcessor::~StandaloneProcessor() = default;

const juce::String StandaloneProcessor::getName() const
{
    return processor->getName();
}

double StandaloneProcessor::getTailLengthSeconds() const
{
    return processor->getTailLengthSeconds();
}

int StandaloneProcessor::getNumPrograms()
{
    return processor->getNumPrograms();
}

int StandaloneProcessor::getCurrentProgram()
{
    return processor->getCurrentProgram();
}

void StandaloneProcessor::setCurrentProgram (int index)
{
    processor->setCurrentProgram (index);
}

const juce::String StandaloneProcessor::getProgramName (int index)
{
    return processor->getProgramName (index);
}

void StandaloneProcessor::changeProgramName (int index, const juce::String& name)
{
    processor->changeProgramName (index, name);
}

juce::AudioProcessorEditor* StandaloneProcessor::createEditor()
{
    return processor->createEditorIfNeeded();
}

// Any input from none to four channels (the player offers what the audio device has), and
// the stereo output Nadrel plays.
bool StandaloneProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    return layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo() && layout.getMainInputChannelSet().size() <= inputChannels;
}

void StandaloneProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    work.setSize (inputChannels, samplesPerBlock);
    processor->setRateAndBufferSizeDetails (sampleRate, samplesPerBlock);
    processor->prepareToPlay (sampleRate, samplesPerBlock);
}

void StandaloneProcessor::releaseResources()
{
    processor->releaseResources();
}

void StandaloneProcessor::reset()
{
    processor->reset();
}

void StandaloneProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto inputs = getTotalNumInputChannels();
    const auto capacity = work.getNumSamples();
    if (capacity == 0)
    {
        buffer.clear();
        return;
    }

    // The player never calls with more than it prepared for; pieces keep that true anyway.
    for (int start = 0; start < buffer.getNumSamples(); start += capacity)
    {
        const auto length = juce::jmin (capacity, buffer.getNumSamples() - start);
        for (int ch = 0; ch < inputChannels; ++ch)
        {
            // Track: inputs 1-2 (a single input feeds both); sidechain: inputs 3-4 (a single
            // third input feeds both), silent when the device has no more than two inputs.
            const auto source = ch < 2 ? juce::jmin (ch, inputs - 1) : (inputs > 2 ? juce::jmin (ch, inputs - 1) : -1);
            if (source >= 0)
                work.copyFrom (ch, 0, buffer, source, start, length);
            else
                work.clear (ch, 0, length);
        }

        juce::AudioBuffer<float> view (work.getArrayOfWritePointers(), inputChannels, length);
        processor->processBlock (view, midi);

        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, start, work, ch, 0, length);
    }
}

void StandaloneProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    processor->getStateInformation (destData);
}

void StandaloneProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    processor->setStateInformation (data, sizeInBytes);
}
