#include "engine/PluginProcessor.h"

#include "dsp/FlushTiny.h"
#include "dsp/Magnitude.h"
#include "editor/PluginEditor.h"
#include "engine/InputSanitiser.h"
#include "engine/Readings.h"
#include "reverb/RoomResponses.h"
#include "state/StateChunk.h"

#include <array>
#include <cmath>
#include <limits>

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
    handedOver.fill (std::numeric_limits<float>::quiet_NaN());

    // Every instance plays the same room responses: decoded once per process and shared.
    const auto& rooms = RoomResponses::sharedEmbedded();
    for (int sizeClass = 0; sizeClass < static_cast<int> (rooms.size()); ++sizeClass)
    {
        const auto& room = rooms[static_cast<size_t> (sizeClass)];
        if (room.loaded)
            reverb.setRoomResponse (sizeClass, room.buffer, room.sampleRate);
    }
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
    if (reverbBuffer.getNumSamples() != subBlockSize)
        reverbBuffer.setSize (2, subBlockSize);

    handOffReverbParameters();
    reverb.prepare (sampleRate, subBlockSize);
    carve.prepare (sampleRate);
    reverbSend.prepare (sampleRate, subBlockSize);
    detector.prepare (sampleRate);
    distanceGain.prepare (sampleRate);
    outputStage.prepare (sampleRate);

    reset();
}

void NadrelProcessor::releaseResources()
{
    reverb.releaseResources();
}

void NadrelProcessor::reset()
{
    detector.reset (thresholdValue->load());
    distanceGain.reset();
    reverb.reset();
    carve.reset();
    reverbSend.reset();
    outputStage.reset();
    autoThresholdDb.store (detector.autoThresholdDb());
    snapSmoothers();
    handedOver.fill (std::numeric_limits<float>::quiet_NaN()); // the next block hands everything over (for a new rate, too)
    dryBuffer.clear();
    reverbBuffer.clear();
}

NadrelProcessor::SmoothedTargets NadrelProcessor::smoothedTargets() const noexcept
{
    SmoothedTargets targets;
    targets.depth = depthValue->load() * 0.01f;
    targets.reverbLevel = ReverbSend::levelGain (reverbLevelValue->load());
    targets.carve = carveValue->load() * 0.01f;
    targets.output.mix = mixValue->load() * 0.01f;
    targets.output.outputGain = juce::Decibels::decibelsToGain (outputValue->load(), -100.0f);
    targets.output.bypass = bypassValue->load() > 0.5f ? 1.0f : 0.0f;
    targets.output.autoGain = autoGainValue->load() > 0.5f ? 1.0f : 0.0f;
    return targets;
}

void NadrelProcessor::snapSmoothers() noexcept
{
    const auto targets = smoothedTargets();
    detector.snapDepth (targets.depth);
    reverbSend.snapLevel (targets.reverbLevel);
    carve.snapAmount (targets.carve);
    outputStage.snapTo (targets.output);
}

// fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
template <int fixedLength>
float NadrelProcessor::sanitise (juce::AudioBuffer<float>& view, int variableLength) noexcept
{
    const auto n = fixedLength > 0 ? fixedLength : variableLength;
    float peak = 0.0f;
    for (int ch = 0; ch < view.getNumChannels(); ++ch)
    {
        auto* samples = view.getWritePointer (ch);
        if constexpr (fixedLength == 1)
        {
            samples[0] = InputSanitiser::sanitised (samples[0]);
            peak = juce::jmax (peak, std::abs (samples[0]));
        }
        else
        {
            peak = juce::jmax (peak, InputSanitiser::sanitise (samples, n));
        }
    }
    return peak;
}

void NadrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    auto main = getBusBuffer (buffer, true, 0);

    const bool hasSidechainBus = getBusCount (true) > 1 && getChannelCountOfBus (true, 1) > 0;
    auto sidechain = hasSidechainBus ? getBusBuffer (buffer, true, 1) : juce::AudioBuffer<float> {};

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (main.getNumSamples() == 1)
        processCall<1> (main, sidechain);
    else
        processCall<0> (main, sidechain);
}

// One host call on the buses' views. What is done per call, not per sample, is what a host
// calling for every sample pays for each one: for such calls the loops are built with the
// length fixed at one.
template <int fixedLength>
void NadrelProcessor::processCall (juce::AudioBuffer<float>& main, juce::AudioBuffer<float>& sidechain) noexcept
{
    const auto numSamples = fixedLength > 0 ? fixedLength : main.getNumSamples();
    const auto inputMagnitude = sanitise<fixedLength> (main, numSamples);
    const auto sidechainMagnitude = sanitise<fixedLength> (sidechain, numSamples);

    const auto decision = sidechainCheck.check (main, sidechain, sidechainMagnitude, sidechainActive.load (std::memory_order_relaxed));
    sidechainActive.store (decision.active, std::memory_order_relaxed);

    Readings::raise (inputPeak, inputMagnitude);

    beginBlock();

    for (int start = 0; start < numSamples; start += subBlockSize)
        processSubBlock<fixedLength> (main, sidechain, decision.used, start, juce::jmin (subBlockSize, numSamples - start));

    Readings::raise (outputPeak, magnitudeOf (main));
    autoGainDb.store (outputStage.correctionDb(), std::memory_order_relaxed);
    autoThresholdDb.store (detector.autoThresholdDb(), std::memory_order_relaxed);
}

void NadrelProcessor::handOffReverbParameters() noexcept
{
    reverb.handOff (static_cast<int> (reverbCharacterValue->load()), static_cast<int> (reverbTypeValue->load()),
                    reverbSizeValue->load() * 0.01f, dampingValue->load() * 1000.0f);
}

void NadrelProcessor::beginBlock() noexcept
{
    handOffReverbParameters();

    // The rest maps settings to filters and targets that stay as they are while the settings do:
    // a host that calls for every sample would pay two powers and the pre-delay's arithmetic each time.
    const HandedOver settings { depthValue->load(),    reverbLevelValue->load(), carveValue->load(),    mixValue->load(),
                                outputValue->load(),   bypassValue->load(),      autoGainValue->load(), preDelayValue->load(),
                                focusLowValue->load(), focusHighValue->load(),   attackValue->load(),   releaseValue->load() };
    if (settings == handedOver)
        return;
    handedOver = settings;

    detector.setSettings ({ focusLowValue->load(), focusHighValue->load(), attackValue->load(), releaseValue->load() });
    reverbSend.setPreDelay (preDelayValue->load());
    const auto targets = smoothedTargets();
    detector.setDepthTarget (targets.depth);
    reverbSend.setLevelTarget (targets.reverbLevel);
    carve.setAmountTarget (targets.carve);
    outputStage.setTargets (targets.output);
}

template <int fixedLength>
void NadrelProcessor::processSubBlock (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, bool sidechainUsed,
                                       int start, int variableLength) noexcept
{
    const auto length = fixedLength > 0 ? fixedLength : variableLength;
    const auto channels = juce::jmin (2, main.getNumChannels());
    for (int ch = 0; ch < channels; ++ch)
        std::copy_n (main.getReadPointer (ch, start), length, dryBuffer.getWritePointer (ch));

    detector.beginSubBlock (thresholdValue->load(), thresholdAutoValue->load() > 0.5f);
    const bool listen = static_cast<int> (listenValue->load()) == 1;

    const auto resting = trackRests<fixedLength> (main, sidechain, sidechainUsed, start, length, channels);
    trackResting = resting;
    if (resting)
        restTrack (main, start, length, channels);
    else
        distanceSpans<fixedLength> (main, sidechain, sidechainUsed, start, length, channels);

    // The send is replaced in place by the reverb; a mono track's reverb comes back on its
    // one channel.
    reverb.processSubBlock (reverbBuffer.getWritePointer (0), channels > 1 ? reverbBuffer.getWritePointer (1) : nullptr, length);

    // Silence in, no reverb out and a settled output stage: the output is silence (the track
    // was cleared above), exactly what the stage would compute.
    if (resting && outputStage.settle())
    {
        bool reverbSilent = true;
        for (int ch = 0; ch < channels; ++ch)
            reverbSilent = reverbSilent && isSilent (reverbBuffer.getReadPointer (ch), length);
        if (reverbSilent)
            return;
    }

    std::array<float*, 2> track {};
    std::array<const float*, 2> dry {}, wet {};
    for (int ch = 0; ch < channels; ++ch)
    {
        const auto c = static_cast<size_t> (ch);
        track[c] = main.getWritePointer (ch, start);
        dry[c] = dryBuffer.getReadPointer (ch);
        wet[c] = reverbBuffer.getReadPointer (ch);
    }
    outputStage.process (track.data(), dry.data(), wet.data(), channels, length, listen);
}

// Nothing on the track or the sidechain, and every state of the track's path rung out: then
// running the path would change nothing and give exactly silence (see restTrack).
void NadrelProcessor::setSilenceShortcut (bool enabled) noexcept
{
    silenceShortcut = enabled;
    reverb.setSilenceShortcut (enabled);
}

template <int fixedLength>
bool NadrelProcessor::trackRests (const juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, bool sidechainUsed,
                                  int start, int variableLength, int channels) noexcept
{
    if (! silenceShortcut)
        return false;
    for (int ch = 0; ch < channels; ++ch)
        if (! isSilent<fixedLength> (main.getReadPointer (ch, start), variableLength))
            return false;
    if (sidechainUsed)
        for (int ch = 0; ch < sidechain.getNumChannels(); ++ch)
            if (! isSilent<fixedLength> (sidechain.getReadPointer (ch, start), variableLength))
                return false;

    // Each settles what has died away in it, even when another is still ringing.
    const auto detectorSettled = detector.settle();
    const auto carveSettled = carve.settle();
    const auto distanceSettled = distanceGain.settle();
    return detectorSettled && carveSettled && distanceSettled && reverbSend.isAtRest();
}

// What distanceTrack does with silence on a path at rest: the readings, the carve's update
// counter, a silent distanced track (+0, whatever sign the input's zeros had) and a silent send.
void NadrelProcessor::restTrack (juce::AudioBuffer<float>& main, int start, int length, int channels) noexcept
{
    detector.rest (length);
    carve.rest (length);
    distanceGain.rest();
    reverbSend.rest (length);
    for (int ch = 0; ch < channels; ++ch)
    {
        main.clear (ch, start, length);
        reverbBuffer.clear (ch, 0, length);
    }
    Readings::raise (sidechainLevelDb, detector.subBlockMaximumDb());
    Readings::raise (duckPeak, 0.0f);
}

// The track's side of one sub-block: the detector decides how far the track moves back, the
// track is distanced and carved, and what it becomes feeds the send. Each part runs over a span
// of samples in its own loop (the carve's analysis before its bells, which take each sample
// with the cuts of its time): every part carries state from sample to sample, and in a short
// loop the processor works on several samples' chains at once instead of waiting on one long
// chain per sample. The parts only pass values on, so the order of their loops changes nothing.
template <int fixedLength>
void NadrelProcessor::distanceSpans (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>& sidechain, bool sidechainUsed,
                                     int start, int variableLength, int channels) noexcept
{
    const auto length = fixedLength > 0 ? fixedLength : variableLength;
    // A sidechain that is not used is heard as silence, by the detector and the carve alike.
    const auto sidechainChannels = sidechainUsed ? sidechain.getNumChannels() : 0;
    const auto* const* voice = sidechain.getArrayOfReadPointers();

    std::array<float, Carve::longestSpan> mono, smoothed, distances;
    float visibleMaximum = 0.0f;
    for (int begin = 0; begin < length; begin += Carve::longestSpan)
    {
        const auto n = juce::jmin (length - begin, Carve::longestSpan);
        const auto at = start + begin;

        // The voice's channels summed from 0 in their order, then divided by their count; a
        // stereo voice in one pass.
        if (sidechainChannels == 2)
        {
            for (int i = 0; i < n; ++i)
                mono[static_cast<size_t> (i)] = (0.0f + voice[0][at + i] + voice[1][at + i]) / 2.0f;
        }
        else
        {
            std::fill (mono.begin(), mono.begin() + n, 0.0f);
            for (int k = 0; k < sidechainChannels; ++k)
                for (int i = 0; i < n; ++i)
                    mono[static_cast<size_t> (i)] += voice[k][at + i];
            if (sidechainChannels > 0)
                for (int i = 0; i < n; ++i)
                    mono[static_cast<size_t> (i)] /= static_cast<float> (sidechainChannels);
        }

        std::array<float*, 2> track {}, send {};
        for (int ch = 0; ch < channels; ++ch)
        {
            track[static_cast<size_t> (ch)] = main.getWritePointer (ch, at);
            send[static_cast<size_t> (ch)] = reverbBuffer.getWritePointer (ch, begin);
        }

        detector.process (mono.data(), smoothed.data(), distances.data(), n);
        carve.analyse (mono.data(), smoothed.data(), n); // the full band: the focus band limits only the detector
        visibleMaximum = juce::jmax (visibleMaximum, distanceGain.process (track.data(), channels, distances.data(), n));
        carve.process (track.data(), channels, n);
        reverbSend.process (track.data(), send.data(), distances.data(), channels, n);
    }

    Readings::raise (sidechainLevelDb, detector.subBlockMaximumDb());
    Readings::raise (duckPeak, visibleMaximum);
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
