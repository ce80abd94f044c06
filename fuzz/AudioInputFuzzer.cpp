// The renderer reads files users point it at: any bytes must give a clean refusal or a track
// that reads to its end in bounded time, never a crash or an endless read. This drives the
// renderer's own input stage (opening, checks, the plausible length) and its block reads.
#include "FuzzSetup.h"
#include "InputFiles.h"

#include <cstddef>
#include <cstdint>
#include <unistd.h>

namespace
{
juce::File* folder = nullptr;
juce::AudioFormatManager* formats = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    startJuceForFuzzing();
    folder = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("nadrel-fuzz-" + juce::String (static_cast<int> (getpid()))));
    folder->createDirectory();
    formats = new juce::AudioFormatManager();
    formats->registerBasicFormats();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    for (const char* name : { "track.wav", "track.aiff", "track.flac", "track.ogg" })
    {
        const auto track = folder->getChildFile (name);
        track.replaceWithData (data, size);

        RenderOptions options;
        options.track = track;
        options.output = folder->getChildFile ("out.wav");
        auto inputs = InputFiles::open (options, *formats);
        if (inputs.exitCode != 0)
            continue;

        juce::AudioBuffer<float> block (inputs.channels, 4096);
        for (juce::int64 position = 0; position < inputs.trackLength; position += block.getNumSamples())
        {
            const auto n = static_cast<int> (juce::jmin<juce::int64> (block.getNumSamples(), inputs.trackLength - position));
            inputs.track->read (block.getArrayOfWritePointers(), inputs.channels, position, n);
        }
    }
    return 0;
}
