// The renderer reads files users point it at: any bytes must give a clean error or a render,
// never a crash, a hang or a stray file.
#include "Renderer.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juce;
    static const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("nadrel-fuzz-" + juce::String (static_cast<int> (getpid())));
    folder.createDirectory();

    for (const char* name : { "track.wav", "track.aiff", "track.flac" })
    {
        const auto track = folder.getChildFile (name);
        track.replaceWithData (data, size);

        RenderOptions options;
        options.track = track;
        options.output = folder.getChildFile (juce::String ("out-") + name);
        options.tailSeconds = 0.0;
        options.blockSize = 256;
        render (options);
        options.output.deleteFile();
    }
    return 0;
}
