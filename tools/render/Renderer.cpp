#include "Renderer.h"

#include "InputFiles.h"
#include "PresetChoice.h"
#include "engine/PluginProcessor.h"
#include "engine/Readings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace
{
RenderResult failure (int code, const juce::String& message)
{
    RenderResult r;
    r.exitCode = code;
    r.error = message;
    return r;
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    if (a == juce::File() || b == juce::File())
        return false;
    std::error_code ec;
    const auto ca = std::filesystem::weakly_canonical (a.getFullPathName().toStdString(), ec);
    const auto cb = std::filesystem::weakly_canonical (b.getFullPathName().toStdString(), ec);
    return ca == cb;
}

juce::String decibels (float linear)
{
    if (linear <= 0.0f)
        return "-inf";
    return juce::String (20.0 * std::log10 (static_cast<double> (linear)), 1);
}

juce::AudioFormat* formatNamed (juce::AudioFormatManager& formats, const juce::String& name)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        if (formats.getKnownFormat (i)->getFormatName() == name)
            return formats.getKnownFormat (i);
    return nullptr;
}

// Streams readings rows to a temporary file beside the target.
struct ReadingsWriter
{
    std::unique_ptr<juce::TemporaryFile> temp;
    std::unique_ptr<juce::FileOutputStream> stream;

    bool open (const juce::File& target)
    {
        temp = std::make_unique<juce::TemporaryFile> (target);
        stream = std::make_unique<juce::FileOutputStream> (temp->getFile());
        if (! stream->openedOk())
            return false;
        stream->writeText ("time_s,sidechain_level_db,duck,input_peak,output_peak,auto_threshold_db,auto_gain_db,sidechain_active\n",
                           false, false, "\n");
        return true;
    }

    void row (double time, NadrelProcessor& p)
    {
        juce::StringArray cells;
        cells.add (juce::String (time, 3));
        cells.add (juce::String (Readings::take (p.sidechainLevelDb, -120.0f), 2));
        cells.add (juce::String (Readings::take (p.duckPeak, 0.0f), 4));
        cells.add (juce::String (Readings::take (p.inputPeak, 0.0f), 4));
        cells.add (juce::String (Readings::take (p.outputPeak, 0.0f), 4));
        cells.add (juce::String (p.autoThresholdDb.load(), 2));
        cells.add (juce::String (p.autoGainDb.load(), 2));
        cells.add (p.sidechainActive.load() ? "1" : "0");
        stream->writeText (cells.joinIntoString (",") + "\n", false, false, "\n");
    }

    bool finish()
    {
        stream->flush();
        const bool ok = stream->getStatus().wasOk();
        stream.reset();
        return ok && temp->overwriteTargetFileWithTemporary();
    }
};
} // namespace

RenderResult render (const RenderOptions& options, const std::function<void (double)>& progress)
{
    if (sameFile (options.output, options.track) || sameFile (options.output, options.sidechain)
        || sameFile (options.readings, options.track) || sameFile (options.readings, options.sidechain)
        || sameFile (options.readings, options.output))
        return failure (2, "the output must not overwrite an input (or the other output)");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    auto inputs = InputFiles::open (options, formats);
    if (inputs.exitCode != 0)
        return failure (inputs.exitCode, inputs.error);

    auto& track = inputs.track;
    auto& sidechain = inputs.sidechain;
    const auto channels = inputs.channels;
    const auto sidechainChannels = inputs.sidechainChannels;
    const auto sampleRate = inputs.sampleRate;

    auto* format = formatNamed (formats, track->getFormatName());
    if (format == nullptr)
        return failure (1, "cannot write " + track->getFormatName() + " files");

    const int bits = options.floatOutput ? 32 : static_cast<int> (track->bitsPerSample);
    if (! format->getPossibleBitDepths().contains (bits))
        return failure (2, format->getFormatName() + " output cannot hold " + juce::String (bits) + "-bit samples"
                               + (options.floatOutput ? " (use a WAV track for --float)" : ""));

    NadrelProcessor processor;

    juce::AudioProcessor::BusesLayout layout;
    const auto mainSet = juce::AudioChannelSet::canonicalChannelSet (channels);
    layout.inputBuses.add (mainSet);
    layout.inputBuses.add (sidechainChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (sidechainChannels)
                                                 : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (mainSet);
    if (! processor.setBusesLayout (layout))
        return failure (1, "the plug-in refused the channel layout");

    const auto choices = PresetChoice::applyAll (processor, options);
    if (choices.exitCode != 0)
        return failure (choices.exitCode, choices.error);

    const auto blockSize = options.blockSize;
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    // A host fades the reverb in once a freshly built Nimbus response has loaded; offline the
    // render must not depend on when a background thread finishes. Prepare builds the response
    // for the settings synchronously, so this only repeats it if something changed meanwhile.
    for (int attempt = 0; attempt < 3 && ! processor.isReverbSettled(); ++attempt)
        processor.prepareToPlay (sampleRate, blockSize);
    if (! processor.isReverbSettled())
        return failure (1, "the reverb did not settle before the render");

    const auto trackLength = inputs.trackLength;
    const auto tailSeconds = options.tailSeconds >= 0.0 ? options.tailSeconds : processor.getTailLengthSeconds();
    const auto tailLength = static_cast<juce::int64> (std::llround (tailSeconds * sampleRate));
    const auto totalLength = trackLength + tailLength;

    juce::TemporaryFile tempOutput (options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (tempOutput.getFile());
        if (! stream->openedOk())
            return failure (1, "cannot write beside " + options.output.getFullPathName() + ": " + stream->getStatus().getErrorMessage());
        writer.reset (format->createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), bits, {}, 0));
        if (writer == nullptr)
            return failure (1, "cannot create a " + format->getFormatName() + " writer for " + options.output.getFullPathName());
        stream.release(); // the writer owns it now
    }

    ReadingsWriter readings;
    const bool wantReadings = options.readings != juce::File();
    if (wantReadings && ! readings.open (options.readings))
        return failure (1, "cannot write readings beside " + options.readings.getFullPathName());

    // One buffer for the whole render: main channels first, then the sidechain's.
    juce::AudioBuffer<float> io (channels + sidechainChannels, blockSize);
    juce::MidiBuffer midi;

    RenderSummary summary;
    summary.sampleRate = sampleRate;
    summary.channels = channels;
    summary.trackSeconds = static_cast<double> (trackLength) / sampleRate;
    summary.tailSeconds = static_cast<double> (tailLength) / sampleRate;
    summary.output = options.output;
    summary.preset = choices.presetName;
    summary.character = processor.parameters.getParameter (ParamId::reverbCharacter)->getCurrentValueAsText();

    double inputSquares = 0.0, outputSquares = 0.0;
    juce::int64 nextRow = 1;
    auto rowBoundary = [sampleRate] (juce::int64 row) { return static_cast<juce::int64> (std::llround (static_cast<double> (row) * 0.01 * sampleRate)); };

    const auto started = juce::Time::getMillisecondCounterHiRes();
    double lastProgress = started;

    for (juce::int64 position = 0; position < totalLength;)
    {
        auto n = static_cast<int> (juce::jmin (static_cast<juce::int64> (blockSize), totalLength - position));
        if (wantReadings)
            n = static_cast<int> (juce::jmin (static_cast<juce::int64> (n), rowBoundary (nextRow) - position));

        io.clear();
        // Readers fill zeros past their end, which pads the sidechain and makes the tail.
        if (position < trackLength)
            track->read (io.getArrayOfWritePointers(), channels, position, n);
        if (sidechain != nullptr && position < inputs.sidechainLength)
            sidechain->read (io.getArrayOfWritePointers() + channels, sidechainChannels, position, n);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* x = io.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
            {
                summary.inputPeak = juce::jmax (summary.inputPeak, std::abs (x[i]));
                inputSquares += static_cast<double> (x[i]) * x[i];
            }
        }

        juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), io.getNumChannels(), n);
        processor.processBlock (view, midi);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* y = io.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
            {
                summary.outputPeak = juce::jmax (summary.outputPeak, std::abs (y[i]));
                outputSquares += static_cast<double> (y[i]) * y[i];
            }
        }

        if (! writer->writeFromAudioSampleBuffer (io, 0, n))
            return failure (1, "writing " + options.output.getFullPathName() + " failed");

        position += n;

        if (wantReadings)
        {
            if (position >= rowBoundary (nextRow))
            {
                summary.largestDistance = juce::jmax (summary.largestDistance, processor.duckPeak.load());
                readings.row (static_cast<double> (nextRow) * 0.01, processor);
                ++nextRow;
            }
        }
        else
        {
            summary.largestDistance = juce::jmax (summary.largestDistance, Readings::take (processor.duckPeak, 0.0f));
        }

        if (progress)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (now - lastProgress > 200.0)
            {
                progress (static_cast<double> (position) / static_cast<double> (totalLength));
                lastProgress = now;
            }
        }
    }

    processor.releaseResources();

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;
    summary.speed = seconds > 0.0 ? (static_cast<double> (totalLength) / sampleRate) / seconds : 0.0;
    if (trackLength > 0)
        summary.inputRms = static_cast<float> (std::sqrt (inputSquares / static_cast<double> (trackLength * channels)));
    if (totalLength > 0)
        summary.outputRms = static_cast<float> (std::sqrt (outputSquares / static_cast<double> (totalLength * channels)));

    writer.reset(); // flushes and closes the file
    if (wantReadings && ! readings.finish())
        return failure (1, "cannot write " + options.readings.getFullPathName());
    if (! tempOutput.overwriteTargetFileWithTemporary())
        return failure (1, "cannot replace " + options.output.getFullPathName());

    RenderResult result;
    result.summary = summary;
    return result;
}

juce::String describe (const RenderSummary& s)
{
    return "rendered " + juce::String (s.trackSeconds, 2) + " s + " + juce::String (s.tailSeconds, 2) + " s tail, "
           + juce::String (s.channels == 1 ? "mono" : "stereo") + " at " + juce::String (s.sampleRate, 0) + " Hz"
           + " | input peak " + decibels (s.inputPeak) + " dBFS, RMS " + decibels (s.inputRms) + " dBFS"
           + " | output peak " + decibels (s.outputPeak) + " dBFS, RMS " + decibels (s.outputRms) + " dBFS"
           + " | largest distance " + juce::String (juce::roundToInt (s.largestDistance * 100.0f)) + " %"
           + (s.preset.isEmpty() ? juce::String() : " | preset " + s.preset)
           + " | reverb " + s.character
           + " | " + juce::String (s.speed, 1) + "x real time"
           + " -> " + s.output.getFullPathName();
}
