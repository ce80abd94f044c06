#include "engine/PluginProcessor.h"

#include "editor/PluginEditor.h"
#include "engine/Readings.h"
#include "state/StateChunk.h"

#include <cmath>

NadrelProcessor::BusesProperties NadrelProcessor::busLayout()
{
    return BusesProperties()
        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
        .withInput ("Sidechain", juce::AudioChannelSet::stereo(), true);
}

NadrelProcessor::NadrelProcessor()
    : juce::AudioProcessor (busLayout()),
      parameters (*this, nullptr, "Nadrel", ParamLayout::create()),
      stateManager (*this, parameters)
{
    depthValue = rawParameter (ParamId::depth);
    attackValue = rawParameter (ParamId::attack);
    releaseValue = rawParameter (ParamId::release);
    mixValue = rawParameter (ParamId::mix);
    outputValue = rawParameter (ParamId::output);
    thresholdValue = rawParameter (ParamId::threshold);
    focusLowValue = rawParameter (ParamId::focusLow);
    focusHighValue = rawParameter (ParamId::focusHigh);
    reverbTypeValue = rawParameter (ParamId::reverbType);
    reverbSizeValue = rawParameter (ParamId::reverbSize);
    preDelayValue = rawParameter (ParamId::preDelay);
    dampingValue = rawParameter (ParamId::damping);
    reverbLevelValue = rawParameter (ParamId::reverbLevel);
    bypassValue = rawParameter (ParamId::bypass);
    listenValue = rawParameter (ParamId::listen);
    autoGainValue = rawParameter (ParamId::autoGain);
    carveValue = rawParameter (ParamId::carve);
    thresholdAutoValue = rawParameter (ParamId::thresholdAuto);
    reverbCharacterValue = rawParameter (ParamId::reverbCharacter);

    bypassParameter = dynamic_cast<juce::AudioParameterBool*> (parameters.getParameter (ParamId::bypass));
}

NadrelProcessor::~NadrelProcessor() = default;

std::atomic<float>* NadrelProcessor::rawParameter (const char* id) const
{
    auto* value = parameters.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

juce::AudioProcessorEditor* NadrelProcessor::createEditor()
{
    return new NadrelEditor (*this);
}

bool NadrelProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto mainOut = layout.getMainOutputChannelSet();
    if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
        return false;

    if (layout.inputBuses.isEmpty() || layout.getMainInputChannelSet() != mainOut)
        return false;

    if (layout.inputBuses.size() > 1)
    {
        const auto sidechain = layout.getChannelSet (true, 1);
        if (! sidechain.isDisabled() && sidechain != juce::AudioChannelSet::mono()
            && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

void NadrelProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    sampleRate = newSampleRate;
    subBlockSize = juce::jmax (samplesPerBlock, 512);

    if (dryBuffer.getNumSamples() != subBlockSize)
        dryBuffer.setSize (2, subBlockSize);

    reset();
}

void NadrelProcessor::releaseResources() {}

void NadrelProcessor::reset()
{
    dryBuffer.clear();
}

void NadrelProcessor::sanitise (juce::AudioBuffer<float>& view) noexcept
{
    for (int ch = 0; ch < view.getNumChannels(); ++ch)
    {
        auto* samples = view.getWritePointer (ch);
        for (int i = 0; i < view.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                samples[i] = 0.0f;
    }
}

void NadrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    auto main = getBusBuffer (buffer, true, 0);

    const bool hasSidechainBus = getBusCount (true) > 1 && getChannelCountOfBus (true, 1) > 0;
    auto sidechain = hasSidechainBus ? getBusBuffer (buffer, true, 1) : juce::AudioBuffer<float> {};

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    sanitise (main);
    sanitise (sidechain);

    const auto numSamples = main.getNumSamples();
    for (int start = 0; start < numSamples; start += subBlockSize)
        processSubBlock (main, sidechain, start, juce::jmin (subBlockSize, numSamples - start));
}

void NadrelProcessor::processSubBlock (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>&, int start, int length) noexcept
{
    const auto processedChannels = juce::jmin (2, main.getNumChannels());
    for (int ch = 0; ch < processedChannels; ++ch)
        dryBuffer.copyFrom (ch, 0, main, ch, start, length);
}

void NadrelProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    StateChunk::write (parameters, destData);
}

void NadrelProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A chunk that cannot be read changes nothing at all.
    if (const auto state = StateChunk::read (data, sizeInBytes); state.isValid())
        stateManager.restore (state);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new NadrelProcessor();
}
