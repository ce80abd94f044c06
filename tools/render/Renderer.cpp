/*
 * Renders one track offline through a NadrelProcessor and writes the result, plus an optional
 * readings CSV. RenderJob's constructor opens the inputs, builds the processor with a matching bus
 * layout, and applies the preset and --set values. run then chooses the encoding, prepares the
 * processor, and streams blocks from track and sidechain through processBlock into OutputStream.
 * Once the track ends, the input becomes silence for the tail. Output and readings go to temporary
 * files that replace their targets only after every step succeeded. A failing step records an exit
 * code and message through fail and returns; otherwise the summary and warnings are filled in.
 */
#include "Renderer.h"

#include "Loudness.h"
#include "PresetChoice.h"
#include "TailEnd.h"
#include "engine/PluginProcessor.h"
#include "engine/Readings.h"
#include "engine/SidechainCheck.h"

#include <cmath>
#include <memory>

namespace
{
// The default tail ends once the output has stayed below this floor for this long.
constexpr double tailFloorDb = -96.0;
constexpr double tailQuietSeconds = 0.1;
// A sidechain whose peak stays below the floor moves nothing.
constexpr double silentSidechainDb = -96.0;

constexpr double readingsInterval = 0.01; // seconds between rows of the readings file

// The parameter's normalised value mapped through its own range back to plain units, such as
// milliseconds or decibels.
float plainValue (NadrelProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    return parameter->convertFrom0to1 (parameter->getValue());
}

juce::String valueText (NadrelProcessor& p, const char* id)
{
    return p.parameters.getParameter (id)->getCurrentValueAsText();
}

// 20·log10 of the level: 1.0 gives 0 dB and 0.5 about -6.02 dB. Zero gives -infinity, so silence
// falls below every floor.
double decibels (float linear)
{
    return linear > 0.0f ? 20.0 * std::log10 (static_cast<double> (linear)) : -std::numeric_limits<double>::infinity();
}

float peakOf (const float* const* channels, int numChannels, int frames)
{
    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < frames; ++i)
            peak = std::max (peak, std::abs (channels[ch][i]));
    return peak;
}

// Counts samples, not frames: a stereo frame over full scale on both channels adds 2.
juce::int64 beyondFullScale (const float* const* channels, int numChannels, int frames)
{
    juce::int64 count = 0;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < frames; ++i)
            count += std::abs (channels[ch][i]) > 1.0f ? 1 : 0;
    return count;
}

// Streams readings rows to a temporary file beside the target.
struct ReadingsWriter
{
    std::unique_ptr<juce::TemporaryFile> temp;
    std::unique_ptr<juce::FileOutputStream> stream;

    // Writes the header at once and returns false if the temporary file cannot be opened; the
    // target itself is untouched until finish.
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

    // Writes one row with the time in seconds to three decimals. duck is the largest duck reading
    // since the previous row, collected by the caller.
    void row (double time, NadrelProcessor& p, float duck)
    {
        juce::StringArray cells;
        cells.add (juce::String (time, 3));
        cells.add (juce::String (Readings::take (p.sidechainLevelDb, -120.0f), 2));
        cells.add (juce::String (duck, 4));
        cells.add (juce::String (Readings::take (p.inputPeak, 0.0f), 4));
        cells.add (juce::String (Readings::take (p.outputPeak, 0.0f), 4));
        cells.add (juce::String (p.autoThresholdDb.load(), 2));
        cells.add (juce::String (p.autoGainDb.load(), 2));
        cells.add (p.sidechainActive.load() ? "1" : "0");
        stream->writeText (cells.joinIntoString (",") + "\n", false, false, "\n");
    }

    // Flushes and closes the stream before replacing the target, and fails if any write to the
    // stream went wrong.
    bool finish()
    {
        stream->flush();
        const bool ok = stream->getStatus().wasOk();
        stream.reset();
        return ok && temp->overwriteTargetFileWithTemporary();
    }
};

// Writes the rendered audio, through a resampler when the format needs another rate, and
// counts what lands beyond full scale.
struct OutputStream
{
    SoundFileWriter& writer;
    Resampler* resampler;
    int channels;
    juce::int64 beyond = 0;
    float peak = 0.0f;
    // One vector per channel, holding resampled frames between a process call and drain.
    std::vector<std::vector<float>> converted;

    // Without a resampler, audio goes straight to the writer. Otherwise the resampler appends
    // frames to converted, and drain writes them.
    bool write (const float* const* audio, int frames)
    {
        if (resampler == nullptr)
            return take (audio, frames);
        resampler->process (audio, frames, converted);
        return drain();
    }

    // Pushes out whatever the resampler still holds at the end of the render.
    bool finish()
    {
        if (resampler == nullptr)
            return true;
        resampler->finish (converted);
        return drain();
    }

private:
    // The frame count comes from channel 0. Nothing converted yet counts as success, and the
    // vectors are cleared after writing so the next call starts empty.
    bool drain()
    {
        if (converted.empty() || converted[0].empty())
            return true;
        std::vector<const float*> pointers;
        for (auto& channel : converted)
            pointers.push_back (channel.data());
        const auto ok = take (pointers.data(), static_cast<int> (converted[0].size()));
        for (auto& channel : converted)
            channel.clear();
        return ok;
    }

    // Clipping and peak are measured on exactly what is written, that is, after any resampling.
    bool take (const float* const* audio, int frames)
    {
        beyond += beyondFullScale (audio, channels, frames);
        peak = std::max (peak, peakOf (audio, channels, frames));
        return writer.write (audio, frames);
    }
};
} // namespace

// Each failing step records its code and returns early, leaving the job with an error; run renders
// only when isReady() agrees.
RenderJob::RenderJob (const RenderOptions& o, const JobFiles& f) : options (o), files (f)
{
    result.summary.track = files.track;
    result.summary.output = files.output;

    inputs = InputFiles::open (files.track, options.sidechain);
    if (inputs.exitCode != 0)
    {
        fail (inputs.exitCode, inputs.error);
        return;
    }

    processor = std::make_unique<NadrelProcessor>();

    juce::AudioProcessor::BusesLayout layout;
    // Main input and output share one canonical set for the track's channel count. Without a
    // sidechain, the second input bus is still added but disabled.
    const auto mainSet = juce::AudioChannelSet::canonicalChannelSet (inputs.channels);
    layout.inputBuses.add (mainSet);
    layout.inputBuses.add (inputs.sidechainChannels > 0 ? juce::AudioChannelSet::canonicalChannelSet (inputs.sidechainChannels)
                                                        : juce::AudioChannelSet::disabled());
    layout.outputBuses.add (mainSet);
    if (! processor->setBusesLayout (layout))
    {
        fail (1, "the plug-in refused the channel layout");
        return;
    }

    // The preset and settings are applied only after the plug-in accepts the layout.
    const auto choices = PresetChoice::applyAll (*processor, options);
    if (choices.exitCode != 0)
    {
        fail (choices.exitCode, choices.error);
        return;
    }
    presetName = choices.presetName;
}

RenderJob::~RenderJob() = default;

void RenderJob::fail (int code, const juce::String& message)
{
    result.exitCode = code;
    result.error = message;
}

void RenderJob::run (const std::function<void (double)>& progress)
{
    if (isReady())
        render (progress);
}

// The written rate may differ from the track's, and the depth is --bits or the codec's nearest to
// the track's depth; lossless formats stop there. For lossy formats, quality defaults to the
// standard for this channel count. It is checked against the exact mono or stereo range, which
// planJobs could only bound loosely.
bool RenderJob::chooseEncoding (Encoding& encoding)
{
    const auto& track = *inputs.track;
    encoding.codec = files.codec;
    encoding.channels = inputs.channels;
    encoding.sampleRate = OutputFormat::writtenRate (files.codec, track.sampleRate());
    encoding.depth = options.depth.value_or (OutputFormat::nearestDepth (files.codec, track.depth()));
    if (! OutputFormat::isLossy (files.codec))
        return true;

    const auto range = OutputFormat::qualityRange (files.codec, inputs.channels);
    encoding.quality = options.quality.value_or (range.standard);
    if (encoding.quality >= range.minimum && encoding.quality <= range.maximum)
        return true;
    fail (2, "--quality " + juce::String (encoding.quality) + " is outside " + OutputFormat::name (files.codec) + "'s range for "
                 + (inputs.channels == 1 ? "mono" : "stereo") + ": " + juce::String (range.minimum) + " to " + juce::String (range.maximum)
                 + " " + range.unit);
    return false;
}

bool RenderJob::prepareProcessor()
{
    auto& p = *processor;
    // Non-realtime mode and the rate and block size are set before prepareToPlay, which reads
    // them.
    p.setNonRealtime (true);
    p.setRateAndBufferSizeDetails (inputs.sampleRate, options.blockSize);
    p.prepareToPlay (inputs.sampleRate, options.blockSize);
    // A host fades the reverb in once a freshly built Nimbus response has loaded; offline the
    // render must not depend on when a background thread finishes. Prepare builds the response
    // for the settings synchronously, so this only repeats it if something changed meanwhile.
    for (int attempt = 0; attempt < 3 && ! p.isReverbSettled(); ++attempt)
        p.prepareToPlay (inputs.sampleRate, options.blockSize);
    // Checked once more after the retries, so three unsettled attempts end the job with code 1.
    if (p.isReverbSettled())
        return true;
    fail (1, "the reverb did not settle before the render");
    return false;
}

void RenderJob::render (const std::function<void (double)>& progress)
{
    auto& p = *processor;
    auto& track = *inputs.track;
    auto* sidechain = inputs.sidechain.get();
    const auto channels = inputs.channels;
    const auto sidechainChannels = inputs.sidechainChannels;
    const auto sampleRate = inputs.sampleRate;
    const auto blockSize = options.blockSize;

    Encoding encoding;
    // Either call records its own failure through fail.
    if (! chooseEncoding (encoding) || ! prepareProcessor())
        return;

    // Tracks of a batch create their shared folder at the same moment: one of them finds it made.
    for (const auto& file : { files.output, files.readings })
        if (const auto folder = file.getParentDirectory(); file != juce::File() && folder.createDirectory().failed() && ! folder.isDirectory())
            return fail (1, "cannot create the folder " + folder.getFullPathName());

    // The audio goes to a temporary file beside the target. A failed render returns before
    // overwriteTargetFileWithTemporary, so an existing output is left as it was.
    juce::TemporaryFile tempOutput (files.output);
    juce::String error;
    auto writer = SoundFileWriter::create (tempOutput.getFile(), encoding, track.tags(), error);
    if (writer == nullptr)
        return fail (1, "cannot write " + files.output.getFullPathName() + ": " + error);

    std::unique_ptr<Resampler> outputResampler;
    // A resampler is needed only when the codec writes at another rate than the track's.
    if (encoding.sampleRate != track.sampleRate())
        outputResampler = std::make_unique<Resampler> (track.sampleRate(), encoding.sampleRate, channels);
    OutputStream out { *writer, outputResampler.get(), channels, 0, 0.0f, {} };

    ReadingsWriter readings;
    const bool wantReadings = files.readings != juce::File();
    if (wantReadings && ! readings.open (files.readings))
        return fail (1, "cannot write readings beside " + files.readings.getFullPathName());

    // Both meters run at the processing rate over the main channels only.
    LoudnessMeter inputLoudness (channels, sampleRate), outputLoudness (channels, sampleRate);
    SidechainCheck copyCheck;
    bool sidechainHeard = false;
    int copyBlocks = 0, ownBlocks = 0;
    float sidechainPeak = 0.0f, tailPeak = 0.0f;

    const bool forcedTail = options.tailSeconds >= 0.0;
    // The tail limit is --tail when given, otherwise the processor's tail length: 2.5 s at 48000
    // Hz is 120000 frames.
    const auto longestTail = static_cast<juce::int64> (std::llround ((forcedTail ? options.tailSeconds : p.getTailLengthSeconds()) * sampleRate));
    // 0.1 s at 48000 Hz is 4800 frames. With a 50 ms pre-delay, TailEnd's third argument is 2400 +
    // 4800 = 7200 frames.
    const auto quietFrames = static_cast<juce::int64> (std::llround (tailQuietSeconds * sampleRate));
    const auto preDelayFrames = static_cast<juce::int64> (std::llround (plainValue (p, ParamId::preDelay) * 0.001 * sampleRate));
    TailEnd tailEnd (tailFloorDb, quietFrames, preDelayFrames + quietFrames);
    // Bypass is read once before rendering; a bypassed render reports no duck distance.
    const bool bypassed = plainValue (p, ParamId::bypass) > 0.5f;

    // One buffer for the whole render: main channels first, then the sidechain's.
    juce::AudioBuffer<float> io (channels + sidechainChannels, blockSize);
    juce::MidiBuffer midi;
    // The sidechain's channel pointers start right after the main ones in io, so reading the track
    // fills only the first channels.
    auto* const* mainChannels = io.getArrayOfWritePointers();
    auto* const* sidechainPointers = io.getArrayOfWritePointers() + channels;

    juce::int64 position = 0, trackFrames = 0, tailFrames = 0;
    // Rows are numbered from 1: the first is written once 10 ms have been processed and is stamped
    // 0.010.
    juce::int64 nextRow = 1;
    float rowDuck = 0.0f, largestDuck = 0.0f;
    // The frame where a row ends: at 44100 Hz, row 1 ends at frame 441 and row 3 at 1323.
    auto rowBoundary = [sampleRate] (juce::int64 row) {
        return static_cast<juce::int64> (std::llround (static_cast<double> (row) * readingsInterval * sampleRate));
    };
    // -1 when the track's length is unknown, which turns progress reports off. The estimate
    // includes the longest tail, so a tail that ends early leaves progress below 1.
    const auto expectedFrames = track.claimedFrames() >= 0 ? track.claimedFrames() + longestTail : -1;

    const auto started = juce::Time::getMillisecondCounterHiRes();
    double lastProgress = started;
    bool inTail = false;

    for (;;)
    {
        auto n = blockSize;
        // Blocks are cut at the next row boundary, so each row's duck covers exactly its own
        // interval.
        if (wantReadings)
            n = static_cast<int> (juce::jmin (static_cast<juce::int64> (n), rowBoundary (nextRow) - position));
        // Tail blocks never run past the tail limit; n reaches 0 once it is used up.
        if (inTail)
            n = static_cast<int> (juce::jmin (static_cast<juce::int64> (n), longestTail - tailFrames));
        if (n <= 0)
            break;

        // Clearing gives the processor silent input during the tail, and silent sidechain channels
        // when there is no sidechain.
        io.clear();
        if (! inTail)
        {
            n = track.read (mainChannels, n);
            // A zero read ends the track, and the loop restarts to size the first tail block.
            if (n == 0)
            {
                inTail = true;
                continue;
            }
        }

        juce::AudioBuffer<float> mainView (io.getArrayOfWritePointers(), channels, n);
        if (sidechain != nullptr)
        {
            // The sidechain keeps being read during the tail.
            sidechain->read (sidechainPointers, n);
            sidechainPeak = std::max (sidechainPeak, peakOf (sidechainPointers, sidechainChannels, n));
            const juce::AudioBuffer<float> sidechainView (sidechainPointers, sidechainChannels, n);
            // The check is given the previous active state. A block counts toward copyBlocks when
            // the check has seen a copy of the track and did not use the sidechain.
            const auto decision = copyCheck.check (mainView, sidechainView, sidechainHeard);
            sidechainHeard = decision.active;
            copyBlocks += ! decision.used && copyCheck.copyCount() > 0 ? 1 : 0;
            ownBlocks += decision.active ? 1 : 0;
        }
        // Input loudness covers only the track, not the silent tail.
        if (! inTail)
            inputLoudness.add (mainChannels, n);

        // processBlock sees both main and sidechain channels, and its output replaces the main
        // channels in place.
        juce::AudioBuffer<float> view (io.getArrayOfWritePointers(), io.getNumChannels(), n);
        p.processBlock (view, midi);

        const auto duck = Readings::take (p.duckPeak, 0.0f);
        rowDuck = std::max (rowDuck, duck);
        largestDuck = std::max (largestDuck, duck);

        // The whole block is kept during the track. In the tail, TailEnd may keep fewer frames
        // once the output has gone quiet, unless --tail fixed the length.
        auto keep = n;
        if (inTail)
        {
            if (! forcedTail)
                keep = tailEnd.keep (mainChannels, channels, n);
            tailPeak = std::max (tailPeak, peakOf (mainChannels, channels, keep));
            tailFrames += keep;
        }
        else
        {
            // Output loudness is also measured over the track portion only.
            outputLoudness.add (mainChannels, n);
            trackFrames += n;
        }

        if (! out.write (mainChannels, keep))
            return fail (1, "writing " + files.output.getFullPathName() + " failed: " + writer->errorText());
        // position counts frames actually written, at the processing rate, which is also the rate
        // that row boundaries use.
        position += keep;

        if (wantReadings && position >= rowBoundary (nextRow))
        {
            readings.row (static_cast<double> (nextRow) * readingsInterval, p, rowDuck);
            rowDuck = 0.0f;
            ++nextRow;
        }

        if (inTail && tailEnd.hasEnded())
            break;

        // Progress is reported at most every 200 ms and capped at 1.
        if (progress && expectedFrames > 0)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            if (now - lastProgress > 200.0)
            {
                progress (juce::jmin (1.0, static_cast<double> (position) / static_cast<double> (expectedFrames)));
                lastProgress = now;
            }
        }
    }

    // Processing is over: the processor is released before the output files are closed.
    p.releaseResources();

    // Closing order: the resampler's remainder, then the writer, then the readings file, and only
    // then the output replaces its target.
    if (! out.finish() || ! writer->close())
        return fail (1, "writing " + files.output.getFullPathName() + " failed: " + writer->errorText());
    if (wantReadings && ! readings.finish())
        return fail (1, "cannot write " + files.readings.getFullPathName());
    if (! tempOutput.overwriteTargetFileWithTemporary())
        return fail (1, "cannot replace " + files.output.getFullPathName());

    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) * 0.001;

    auto& s = result.summary;
    s.outputFormat = OutputFormat::name (encoding.codec) + ", "
                     + (OutputFormat::isLossy (encoding.codec) ? OutputFormat::describeQuality (encoding.codec, encoding.quality)
                                                               : OutputFormat::describe (encoding.depth));
    s.sampleRate = sampleRate;
    s.writtenRate = encoding.sampleRate;
    s.channels = channels;
    // Durations come from frame counts at the processing rate, not from the written rate.
    s.trackSeconds = static_cast<double> (trackFrames) / sampleRate;
    s.tailSeconds = static_cast<double> (tailFrames) / sampleRate;
    s.inputLufs = inputLoudness.integratedLufs();
    s.inputTruePeakDb = inputLoudness.truePeakDb();
    s.outputLufs = outputLoudness.integratedLufs();
    s.outputTruePeakDb = outputLoudness.truePeakDb();
    s.outputPeakDb = decibels (out.peak);
    s.tailPeakDb = decibels (tailPeak);
    // Zero when bypassed, since the processor moved nothing.
    s.largestDistance = bypassed ? 0.0f : largestDuck;
    s.character = valueText (p, ParamId::reverbCharacter);
    s.sizeClass = valueText (p, ParamId::reverbType);
    s.reverbSize = valueText (p, ParamId::reverbSize);
    s.preset = presetName;
    // Audio seconds per wall-clock second: 60 s of audio rendered in 3 s gives 20.
    s.speed = seconds > 0.0 ? (static_cast<double> (trackFrames + tailFrames) / sampleRate) / seconds : 0.0;
    s.clippedSamples = out.beyond;

    // A track that stopped reading early still yields an output, covering only what was read, with
    // a warning.
    if (track.failed())
        result.warnings.add ("reading the track stopped early (" + track.errorText() + "): the output covers its first "
                             + juce::String (s.trackSeconds, 2) + " s");
    if (sidechain != nullptr)
    {
        s.sidechain = options.sidechain.getFileName();
        if (sidechain->isResampled())
            s.sidechain << ", resampled from " << sidechain->fileRate() << " Hz to " << track.sampleRate() << " Hz";
        if (sidechain->reader().failed())
            result.warnings.add ("reading the sidechain stopped early (" + sidechain->reader().errorText() + "): silence after that");
    }
    warnAboutSidechain (decibels (sidechainPeak), copyBlocks, ownBlocks);
    warnAboutClipping (encoding);
}

// Adds at most one warning, checked in order: no sidechain, a silent sidechain, or one seen only
// as a copy of the track with no block where the sidechain was active.
void RenderJob::warnAboutSidechain (double sidechainPeakDb, int copyBlocks, int ownBlocks)
{
    if (options.sidechain == juce::File())
        result.warnings.add ("no --sidechain given: nothing moves the track back, it only passes through the output stage");
    else if (sidechainPeakDb < silentSidechainDb)
        result.warnings.add ("the sidechain " + options.sidechain.getFileName() + " is silent (peak " + decibelText (sidechainPeakDb)
                             + " dBFS): nothing moves the track back");
    else if (copyBlocks > 0 && ownBlocks == 0)
        result.warnings.add ("the sidechain " + options.sidechain.getFileName()
                             + " is the track itself: the detector ignores a copy of the track, so nothing moves the track back");
}

// Skipped when nothing exceeded full scale, or for lossless float outputs, which store such values
// as they are.
void RenderJob::warnAboutClipping (const Encoding& encoding)
{
    const auto& s = result.summary;
    const bool lossy = OutputFormat::isLossy (encoding.codec);
    if (s.clippedSamples == 0 || (! lossy && encoding.depth == Depth::float32))
        return;

    auto& p = *processor;
    const auto format = OutputFormat::name (encoding.codec);
    auto message = juce::String (s.clippedSamples) + " samples beyond full scale "
                   + (lossy ? "went into the " + format + " output (players clip them)"
                            : "were clipped in the " + OutputFormat::describe (encoding.depth) + " " + format + " output")
                   + "; output peak " + decibelText (s.outputPeakDb) + " dBFS. To keep them: ";

    juce::StringArray remedies;
    // Writing float is offered only for WAV and AIFF, not for FLAC or lossy formats.
    if (! lossy && encoding.codec != Codec::flac)
        remedies.add ("write 32-bit float (--float)");
    const auto outputDb = plainValue (p, ParamId::output);
    // The output level that brings the peak just under -0.1 dBFS, rounded down to 0.1 dB. With
    // output at 0 dB and a +2.35 dB peak: (0 - 2.35 - 0.1) × 10 = -24.5, floored to -25, giving
    // -2.5.
    const auto lowered = std::floor ((outputDb - s.outputPeakDb - 0.1) * 10.0) / 10.0;
    if (lowered >= -24.0)
        remedies.add ("lower the output (--set output=" + juce::String (lowered, 1) + ")");
    else
        remedies.add ("lower the output (--set output=...) and the track's level");
    if (plainValue (p, ParamId::autoGain) > 0.5f)
        remedies.add ("turn auto gain off (--set autoGain=off)");
    message << remedies.joinIntoString (", or ");
    result.warnings.add (message);
}

// Builds a job for one track, runs it, and returns its outcome; any failure is reported in the
// returned result's exit code and error.
RenderResult render (const RenderOptions& options, const JobFiles& files, const std::function<void (double)>& progress)
{
    RenderJob job (options, files);
    job.run (progress);
    return job.outcome();
}
