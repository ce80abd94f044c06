#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <ostream>
#include <string>

// The plug-in formats the host tests load, each from the bundle the build produced.
enum class BundleFormat
{
    vst3,
    lv2
};

const char* formatName (BundleFormat format);
juce::File bundleOf (BundleFormat format);

// The ID a host stores automation and state under for one of the plug-in's parameter IDs.
// VST3 hosts know a parameter by a number, which JUCE derives from the string ID (kept
// positive for hosts that treat it as signed); LV2 hosts by the property URI.
juce::String hostParameterId (BundleFormat format, const char* id);

// Readable test names and failure messages: "VST3", "LV2".
inline void PrintTo (BundleFormat format, std::ostream* out)
{
    *out << formatName (format);
}

struct BundleFormatName
{
    template <typename ParamInfo>
    std::string operator() (const ParamInfo& info) const
    {
        return formatName (info.param);
    }
};

// Loads the built Nadrel bundles through JUCE's own VST3 and LV2 hosting, the way a DAW does.
// One per test program: the formats keep the plug-in modules and the LV2 world loaded, so
// instances must be gone before `shutdown`, which runs before JUCE itself shuts down.
class TestHost
{
public:
    static TestHost& get();
    static void shutdown();

    // A new instance created at this rate and block size, not yet prepared; null with the
    // reason in `error` when the bundle cannot be found or instantiated.
    std::unique_ptr<juce::AudioPluginInstance> load (BundleFormat format, double sampleRate, int blockSize, juce::String& error);

private:
    TestHost() = default;

    juce::AudioPluginFormat& formatFor (BundleFormat format);
    bool describe (BundleFormat format, juce::PluginDescription& description, juce::String& error);

    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    bool lv2FolderLoaded = false;
};
