// One frame of the open editor, as a host's window pays for it on the message thread: the
// editor's tick (readings taken, graph extended, meters and locks updated, repaints asked
// for), then the software renderer painting exactly the areas the tick asked to repaint into
// the window's image, clipped to them, as JUCE's Linux window does. Copying the image to the
// screen is the X server's work and not counted. Times are the CPU time of the benchmark's
// thread, so other work on a shared machine does not inflate them.
//
// EditorFrame/<scale %>/<playing>: playing 1 feeds the processor the demo's bed with its voice on
// the sidechain between frames (16 ms of audio per frame, in 512-sample host blocks), so the graph
// scrolls and the meters move; playing 0 is the open editor of a host that is stopped. The
// history is full (four seconds played before timing starts). Counters: cpu_share_60fps (the
// share of one core that sixty such frames a second take) and repainted (the share of the
// window's pixels repainted per frame).

#include "DemoBed.h"
#include "SyllableVoice.h"
#include "editor/Tickable.h"
#include "engine/PluginProcessor.h"
#include "state/Settings.h"
#include "support/RepaintRecorder.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr double framePeriod = 0.016;
constexpr double warmUpSeconds = 4.2; // the graph keeps 4.1 s

// The CPU time of this thread: what a frame costs on one core, whatever else the machine runs.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1.0e-9 * static_cast<double> (t.tv_nsec);
}

// The editor's settings (its window scale) go to a scratch home folder, never the user's.
class ScratchHome
{
public:
    ScratchHome()
    {
        if (const char* home = std::getenv ("HOME"))
            previous = home;
        folder = juce::File::createTempFile ("nadrel-bench-home");
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScratchHome()
    {
        if (previous.empty())
            unsetenv ("HOME");
        else
            setenv ("HOME", previous.c_str(), 1);
        folder.deleteRecursively();
    }

private:
    juce::File folder;
    std::string previous;
};

// The demo's bed on the track and its voice on the sidechain, looped, played into the
// processor in host blocks up to a given time.
class DemoAudio
{
public:
    explicit DemoAudio (NadrelProcessor& processorIn) : processor (processorIn)
    {
        const auto length = static_cast<int> (DemoBed::loopSeconds * rate);
        bed = DemoBed::make (length, rate);
        voice = SyllableVoice::make (length, rate);
        io.setSize (4, block);
    }

    void playUntil (double seconds)
    {
        juce::MidiBuffer midi;
        while (static_cast<double> (position) / rate < seconds)
        {
            for (int ch = 0; ch < 4; ++ch)
            {
                const auto& source = ch < 2 ? bed : voice;
                auto* out = io.getWritePointer (ch);
                const auto* in = source.getReadPointer (ch < 2 ? ch : 0);
                for (int i = 0; i < block; ++i)
                    out[i] = in[(position + i) % source.getNumSamples()];
            }
            processor.processBlock (io, midi);
            position += block;
        }
    }

private:
    NadrelProcessor& processor;
    juce::AudioBuffer<float> bed, voice, io;
    juce::int64 position = 0;
};

// What one frame costs, in a function of its own so bench/instructions.sh can count it alone.
[[gnu::noinline]] juce::RectangleList<int> timedFrame (Tickable& tickable, juce::Component& editor, RepaintRecorder& recorder,
                                                       juce::Image& window, double now)
{
    tickable.tick (now);
    auto areas = recorder.take();
    paintAreas (editor, window, areas);
    return areas;
}

void BM_EditorFrame (benchmark::State& state)
{
    const auto scale = static_cast<double> (state.range (0)) / 100.0;
    const auto playing = state.range (1) != 0;

    ScratchHome home;
    NadrelProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.stateManager.getSettings().setValue (Settings::scaleKey, scale);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* tickable = dynamic_cast<Tickable*> (editor.get());
    if (tickable == nullptr)
    {
        state.SkipWithError ("the processor made no editor that ticks");
        return;
    }
    tickable->stopOwnClock();
    editor->setVisible (true); // as a host shows it: repaints of hidden components go nowhere

    // The window's image, painted whole once as when it opens, then only where asked.
    const auto bounds = editor->getLocalBounds();
    auto* recorder = new RepaintRecorder (bounds);
    editor->setCachedComponentImage (recorder); // the editor owns it
    juce::Image window (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    paintAreas (*editor, window, juce::RectangleList<int> (bounds));

    DemoAudio audio (processor);
    double now = 0.0;
    for (; now < warmUpSeconds; now += framePeriod)
    {
        audio.playUntil (now);
        tickable->tick (now);
        paintAreas (*editor, window, recorder->take());
    }

    double repaintedPixels = 0.0, frameSeconds = 0.0;
    for (auto _ : state)
    {
        now += framePeriod;
        if (playing)
            audio.playUntil (now);

        const auto start = threadSeconds();
        const auto areas = timedFrame (*tickable, *editor, *recorder, window, now);
        const auto seconds = threadSeconds() - start;
        state.SetIterationTime (seconds);
        frameSeconds += seconds;

        for (const auto& r : areas)
            repaintedPixels += static_cast<double> (r.getWidth()) * r.getHeight();
    }

    const auto frames = static_cast<double> (state.iterations());
    state.counters["cpu_share_60fps"] = 60.0 * frameSeconds / frames;
    state.counters["repainted"] = repaintedPixels / (frames * bounds.getWidth() * bounds.getHeight());

    editor.reset();
    processor.releaseResources();
}
BENCHMARK (BM_EditorFrame)
    ->ArgsProduct ({ { 100, 200 }, { 1, 0 } })
    ->ArgNames ({ "scale", "playing" })
    ->UseManualTime()
    ->Unit (benchmark::kMillisecond);
} // namespace
