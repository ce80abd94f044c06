// Makes the demo's material: a music-like bed (chords, kick, snare, hats) and a voice track
// that speaks two phrases with a pause between, so a listener hears the bed step back while
// the voice talks and come forward when it stops. Everything is deterministic.

#include "DemoBed.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
// The material is made at 48 kHz whatever rate the voice recordings use; they are resampled to it.
constexpr double sampleRate = 48000.0;
constexpr double lengthSeconds = 16.0;

// Returns false only when the recording cannot be opened. Otherwise the recording is resampled and
// normalised, then mixed into voice from atSeconds onwards.
bool placeVoice (juce::AudioBuffer<float>& voice, const juce::File& file, double atSeconds)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return false;

    // Only the reader's left channel is read into this mono buffer.
    juce::AudioBuffer<float> source (1, static_cast<int> (reader->lengthInSamples));
    reader->read (&source, 0, source.getNumSamples(), 0, true, false);

    // For a 44.1 kHz recording the ratio is 0.91875, so 44100 input samples become 48000 output
    // samples.
    const auto ratio = reader->sampleRate / sampleRate;
    const auto outLength = static_cast<int> (source.getNumSamples() / ratio);
    // The buffer is eight samples longer than needed and cleared, but only the first outLength
    // samples are used.
    juce::AudioBuffer<float> resampled (1, outLength + 8);
    resampled.clear();
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, source.getReadPointer (0), resampled.getWritePointer (0), outLength, source.getNumSamples(), 0);

    const auto peak = resampled.getMagnitude (0, outLength);
    // Each recording is scaled to a peak of 0.5 on its own. A silent one gets zero gain and adds
    // nothing.
    const auto gain = peak > 0.0f ? 0.5f / peak : 0.0f;
    const auto start = static_cast<int> (atSeconds * sampleRate);
    // Any part of the recording that runs past the end of the voice buffer is dropped.
    for (int i = 0; i < outLength && start + i < voice.getNumSamples(); ++i)
        voice.addSample (0, start + i, resampled.getSample (0, i) * gain);
    return true;
}

bool writeWav (const juce::AudioBuffer<float>& buffer, const juce::File& file)
{
    // The old WAV is deleted first so the new stream does not write after its existing bytes.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned> (buffer.getNumChannels()), 24, {}, 0));
    if (writer == nullptr)
        return false;
    // The writer owns the stream once it has been created; until then the unique_ptr still frees
    // it on the failure path above.
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}
// Returns every channel at the WAV's full length, or an empty pointer when it cannot be read.
std::unique_ptr<juce::AudioBuffer<float>> readAll (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    auto buffer = std::make_unique<juce::AudioBuffer<float>> (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    reader->read (buffer->getArrayOfWritePointers(), buffer->getNumChannels(), 0, buffer->getNumSamples());
    return buffer;
}

// Sums the squares over every channel, stopping at the buffer's end when the window runs past it.
double windowEnergy (const juce::AudioBuffer<float>& b, int start, int length)
{
    double sum = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = start; i < std::min (start + length, b.getNumSamples()); ++i)
            sum += static_cast<double> (b.getSample (ch, i)) * b.getSample (ch, i);
    return sum;
}

// Compares the processed bed with the original in 50 ms windows, separately where the
// voice speaks and where it pauses, and says what a listener would hear.
int report (const juce::File& bedFile, const juce::File& processedFile, const juce::File& voiceFile)
{
    const auto bed = readAll (bedFile), processed = readAll (processedFile), voice = readAll (voiceFile);
    if (bed == nullptr || processed == nullptr || voice == nullptr)
    {
        std::cerr << "nadrel-demo-material: cannot read the files to compare\n";
        return 1;
    }

    // Each window is 2400 samples. Windows are classed by the voice's mean energy per sample, and
    // a trailing partial window is skipped.
    const int window = static_cast<int> (0.05 * sampleRate);
    double inSpeech = 0.0, outSpeech = 0.0, inPause = 0.0, outPause = 0.0;
    for (int start = 0; start + window <= bed->getNumSamples(); start += window)
    {
        const auto voiceLevel = windowEnergy (*voice, start, window) / window;
        const bool speaking = voiceLevel > 1.0e-4; // about -40 dBFS
        (speaking ? inSpeech : inPause) += windowEnergy (*bed, start, window);
        (speaking ? outSpeech : outPause) += windowEnergy (*processed, start, window);
    }

    // Gives the energy ratio in dB, or 0 when either side has no energy. For example, output
    // energy a quarter of the input gives about -6.0 dB, reported as 6.0 dB quieter.
    auto change = [] (double in, double out) { return in > 0.0 && out > 0.0 ? 10.0 * std::log10 (out / in) : 0.0; };
    const auto speech = change (inSpeech, outSpeech), pause = change (inPause, outPause);

    // Within 0.05 dB in both speech and pauses counts as unchanged.
    if (std::abs (speech) < 0.05 && std::abs (pause) < 0.05)
        std::cout << "demo: the output equals the input: Nadrel passes the bed through unchanged for now\n";
    else
        std::cout << "demo: while the voice spoke the bed came out " << juce::String (-speech, 1) << " dB quieter than it went in; "
                  << "in the pauses " << juce::String (-pause, 1) << " dB (reverb included)\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    // Report mode takes exactly three WAVs, resolved against the working directory.
    if (argc == 5 && juce::String (argv[1]) == "--report")
    {
        const auto cwd = juce::File::getCurrentWorkingDirectory();
        return report (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]), cwd.getChildFile (argv[4]));
    }

    if (argc != 4)
    {
        std::cerr << "usage: nadrel-demo-material OUTDIR FIRST_PHRASE.wav SECOND_PHRASE.wav\n"
                     "       nadrel-demo-material --report BED.wav PROCESSED.wav VOICE.wav\n";
        return 2;
    }

    const juce::File outDir = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    outDir.createDirectory();
    // 16 s at 48 kHz gives 768000 samples for both the bed and the voice.
    const auto length = static_cast<int> (lengthSeconds * sampleRate);

    const auto bed = DemoBed::make (length, sampleRate);

    juce::AudioBuffer<float> voice (1, length);
    voice.clear();
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The phrases start at 2 s and 9 s. If the first recording fails, the second is not read.
    if (! placeVoice (voice, cwd.getChildFile (argv[2]), 2.0) || ! placeVoice (voice, cwd.getChildFile (argv[3]), 9.0))
    {
        std::cerr << "nadrel-demo-material: cannot read the voice recordings\n";
        return 1;
    }

    // The voice is written only after the bed has been written successfully; either failure exits
    // with 1.
    if (! writeWav (bed, outDir.getChildFile ("bed.wav")) || ! writeWav (voice, outDir.getChildFile ("voice.wav")))
    {
        std::cerr << "nadrel-demo-material: cannot write into " << outDir.getFullPathName() << "\n";
        return 1;
    }
    return 0;
}
