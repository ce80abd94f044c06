/*
 * Finds and loads the build's plug-in bundles through JUCE's VST3 and LV2 formats, held in one
 * TestHost created on first use. load asks describe for exactly one PluginDescription and then has
 * the matching format instantiate it. describe checks that the bundle folder exists. For LV2 it
 * also checks that no standard folder holds a bundle of the same name, searches the build folder
 * once, and looks the plug-in up by URI rather than by path.
 */
#include "TestHost.h"

const char* formatName (BundleFormat format)
{
    return format == BundleFormat::vst3 ? "VST3" : "LV2";
}

juce::File bundleOf (BundleFormat format)
{
    return juce::File (format == BundleFormat::vst3 ? NADREL_VST3_BUNDLE : NADREL_LV2_BUNDLE);
}

juce::String hostParameterId (BundleFormat format, const char* id)
{
    // Masking the sign bit keeps the hash non-negative, so a hash of -5 becomes 2147483643.
    if (format == BundleFormat::vst3)
        return juce::String (juce::String (id).hashCode() & 0x7fffffff);
    return juce::String ("des:") + NADREL_LV2_URI + ":" + id;
}

namespace
{
std::unique_ptr<TestHost>& theHost()
{
    static std::unique_ptr<TestHost> host;
    return host;
}
} // namespace

TestHost& TestHost::get()
{
    auto& host = theHost();
    // The host is created on first use; shutdown resets it, and a later get makes a new one.
    if (host == nullptr)
        host.reset (new TestHost());
    return *host;
}

void TestHost::shutdown()
{
    theHost().reset();
}

juce::AudioPluginFormat& TestHost::formatFor (BundleFormat format)
{
    if (format == BundleFormat::vst3)
        return vst3;
    return lv2;
}

bool TestHost::describe (BundleFormat format, juce::PluginDescription& description, juce::String& error)
{
    const auto bundle = bundleOf (format);
    if (! bundle.isDirectory())
    {
        error = "no bundle at " + bundle.getFullPathName();
        return false;
    }

    juce::String identifier = bundle.getFullPathName();

    if (format == BundleFormat::lv2)
    {
        // lilv keeps the first bundle it finds for a URI, and the LV2 format has already read
        // the standard folders: an installed copy there would be tested instead of the build's.
        const auto standardFolders = lv2.getDefaultLocationsToSearch();
        for (int i = 0; i < standardFolders.getNumPaths(); ++i)
        {
            if (standardFolders[i].getChildFile (bundle.getFileName()).exists())
            {
                error = "an installed " + bundle.getFileName() + " in " + standardFolders[i].getFullPathName() + " shadows the build's bundle";
                return false;
            }
        }

        if (! lv2FolderLoaded)
        {
            lv2.searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
            // The flag makes the search run only once per host, however many LV2 loads follow.
            lv2FolderLoaded = true;
        }

        identifier = NADREL_LV2_URI;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    formatFor (format).findAllTypesForFile (found, identifier);

    // Zero matches and several matches are both errors, and the message gives the count.
    if (found.size() != 1)
    {
        error = juce::String (found.size()) + " plug-ins found in " + bundle.getFullPathName();
        return false;
    }

    description = *found.getFirst();
    return true;
}

std::unique_ptr<juce::AudioPluginInstance> TestHost::load (BundleFormat format, double sampleRate, int blockSize, juce::String& error)
{
    juce::PluginDescription description;
    if (! describe (format, description, error))
        return nullptr;

    return formatFor (format).createInstanceFromDescription (description, sampleRate, blockSize, error);
}
