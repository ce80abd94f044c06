#pragma once

#include "InputFiles.h"
#include "RenderOptions.h"
#include "Summary.h"

#include <functional>
#include <memory>

class NadrelProcessor;

struct RenderResult
{
    int exitCode = 0; // 0 success, 1 file problem, 2 bad request
    juce::String error;
    juce::StringArray warnings; // said on stderr; a render with warnings still succeeds
    RenderSummary summary;
};

// One track's render, in two parts: setting up (opening the inputs, building the processor
// with its preset and settings) is done on the message thread; running (processing, writing,
// measuring) may then go on any one other thread, as a host's audio thread would.
class RenderJob
{
public:
    RenderJob (const RenderOptions& options, const JobFiles& files);
    ~RenderJob();

    bool isReady() const noexcept { return result.exitCode == 0 && processor != nullptr; }

    // Renders and writes the output; progress gets the fraction done now and then.
    void run (const std::function<void (double)>& progress = {});

    // The outcome; filled by the constructor when setting up failed.
    const RenderResult& outcome() const noexcept { return result; }

private:
    void fail (int code, const juce::String& message);
    bool chooseEncoding (Encoding& encoding);
    bool prepareProcessor();
    void render (const std::function<void (double)>& progress);
    void warnAboutSidechain (double sidechainPeak, int copyBlocks, int ownBlocks);
    void warnAboutClipping (const Encoding& encoding);

    const RenderOptions& options;
    JobFiles files;
    InputFiles inputs;
    std::unique_ptr<NadrelProcessor> processor;
    juce::String presetName;
    RenderResult result;
};

// Sets up and runs one job on the calling thread. Nothing is written unless it succeeds: the
// output (and the readings file) go to temporary files beside their targets and are renamed
// at the end.
RenderResult render (const RenderOptions& options, const JobFiles& files, const std::function<void (double)>& progress = {});
