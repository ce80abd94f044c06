/*
 * Entry point of the command-line renderer. main checks each argument for UTF-8, parses the
 * arguments into RenderOptions, and serves help, version, parameter list or preset list if one was
 * asked for. Otherwise it either saves a preset or renders tracks. renderTracks plans the jobs and
 * validates the settings once against a scratch processor. It then hands the jobs to Batch::run
 * with a report callback and, only when stderr is a terminal, a progress callback. Errors go to
 * stderr with the program prefix, and main returns their status.
 */
#include "Batch.h"
#include "Loudness.h"
#include "ParameterText.h"
#include "PresetChoice.h"
#include "RenderOptions.h"
#include "Resampler.h"
#include "SoundFile.h"
#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace
{
// Prints one prefixed error line and passes the status through, so callers can write return
// complain (...).
int complain (int status, const juce::String& message)
{
    std::cerr << "nadrel-render: " << message << "\n";
    return status;
}

int savePreset (const RenderOptions& options)
{
    NadrelProcessor processor;
    const auto applied = PresetChoice::applyAll (processor, options);
    if (applied.exitCode != 0)
        return complain (applied.exitCode, applied.error);

    // bypass and listen are applied to the processor, but the preset will not keep them. Each such
    // --set therefore gets a warning, and saving still goes ahead.
    for (const auto& [id, text] : options.settings)
        if (id == ParamId::bypass || id == ParamId::listen)
            std::cerr << "nadrel-render: warning: presets do not keep " << id << "; --set " << id << " is not saved\n";

    const auto saved = PresetChoice::save (processor.stateManager, options.savePreset);
    if (saved.exitCode != 0)
        return complain (saved.exitCode, saved.error);
    std::cout << (saved.replaced ? "replaced" : "saved") << " preset \"" << saved.presetName << "\" in "
              << saved.file.getFullPathName() << "\n";
    return 0;
}

int renderTracks (const RenderOptions& options)
{
    const auto plan = planJobs (options);
    if (plan.error.isNotEmpty())
        return complain (2, plan.error);

    // A bad --set or an unknown preset is the same mistake for every track: said once, before
    // anything is rendered.
    {
        // The scratch processor lives only inside this block and exists only to surface setting
        // errors before any job starts.
        NadrelProcessor scratch;
        const auto applied = PresetChoice::applyAll (scratch, options);
        if (applied.exitCode != 0)
            return complain (applied.exitCode, applied.error);
    }

    const bool several = plan.jobs.size() > 1;
    const bool interactive = isatty (fileno (stderr)) != 0;
    // Overwrites the progress line with spaces and returns the cursor, so later output starts on a
    // clean line. On a non-terminal no progress was written, so nothing is cleared.
    auto clearProgress = [interactive] {
        if (interactive)
            std::cerr << "\r                    \r" << std::flush;
    };

    juce::StringArray failures;
    // A failed job has its full path recorded for the closing summary and its error printed. A
    // successful job prints its warnings, then its summary to stdout.
    auto report = [&] (const JobFiles& job, const RenderResult& outcome) {
        clearProgress();
        const auto prefix = several ? job.track.getFileName() + ": " : juce::String();
        if (outcome.exitCode != 0)
        {
            failures.add (job.track.getFullPathName());
            std::cerr << "nadrel-render: " << prefix << outcome.error << "\n";
            return;
        }
        for (const auto& warning : outcome.warnings)
            std::cerr << "nadrel-render: warning: " << prefix << warning << "\n";
        std::cout << describe (outcome.summary) << "\n" << std::flush;
    };
    // Progress is written as a whole percent on one line, so 0.374 shows "rendering 37 %".
    auto progress = [] (double fraction) {
        std::cerr << "\rrendering " << juce::roundToInt (fraction * 100.0) << " %" << std::flush;
    };

    // hardware_concurrency may return 0, so at least one thread is used. A positive --jobs value
    // overrides the core count.
    const auto cores = static_cast<int> (std::max (1u, std::thread::hardware_concurrency()));
    const auto threads = options.jobs > 0 ? options.jobs : cores;
    // An empty Progress is passed when stderr is not a terminal, so no carriage-return lines reach
    // a log.
    const auto status = Batch::run (options, plan.jobs, threads, report, interactive ? Batch::Progress (progress) : Batch::Progress {});
    clearProgress();

    // The failure list is printed only for more than one track, because a single track's error was
    // already reported.
    if (several && ! failures.isEmpty())
        std::cerr << "nadrel-render: " << failures.size() << " of " << plan.jobs.size() << " tracks failed: "
                  << failures.joinIntoString (", ") << "\n";
    return status;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // The first argument that is not valid UTF-8 stops the program with status 2 and its 1-based
    // index.
    for (int i = 1; i < argc; ++i)
    {
        const auto length = static_cast<int> (std::strlen (argv[i]));
        if (! juce::CharPointer_UTF8::isValidString (argv[i], length))
            return complain (2, "argument " + juce::String (i) + " is not valid UTF-8");
        args.add (juce::String::fromUTF8 (argv[i], length));
    }

    const auto parsed = parseRenderOptions (args);
    if (parsed.error.isNotEmpty())
        return complain (2, parsed.error);
    const auto& options = parsed.options;

    // Help, version and the two list modes are checked in this order, and the first one set ends
    // the run.
    if (options.help)
    {
        std::cout << renderUsage();
        return 0;
    }

    if (options.version)
    {
        std::cout << "nadrel-render " << NADREL_VERSION << " (" << soundFileLibraryVersion() << ", " << resamplerLibraryVersion()
                  << ", " << loudnessLibraryVersion() << ")\n";
        return 0;
    }

    if (options.listParameters)
    {
        NadrelProcessor processor;
        for (const auto& line : ParameterText::describeAll (processor.parameters))
            std::cout << line << "\n";
        return 0;
    }

    if (options.listPresets)
    {
        NadrelProcessor processor;
        for (const auto& line : PresetChoice::listAll (processor.stateManager))
            std::cout << line << "\n";
        return 0;
    }

    // A non-empty --save-preset name turns the run into a preset save, and no tracks are rendered.
    if (options.savePreset.isNotEmpty())
        return savePreset (options);

    return renderTracks (options);
}
