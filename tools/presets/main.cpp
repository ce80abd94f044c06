// nadrel-presets LV2_DATA_FOLDER VST3_PRESET_FOLDER
//
// Writes the factory presets for hosts' preset browsers, from the factory table and the
// plug-in's own state code: presets.ttl (with units.ttl, the parameters' units) for the LV2
// bundle, and one NAME.vstpreset per preset for ~/.vst3/presets/<vendor>/<plug-in>/.
// Runs during the build.

#include "FactoryPresetStates.h"
#include "Lv2PresetData.h"
#include "Vst3PresetFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
bool write (const juce::File& file, const void* data, size_t size)
{
    if (! file.replaceWithData (data, size))
    {
        std::cerr << "nadrel-presets: cannot write " << file.getFullPathName() << "\n";
        return false;
    }
    return true;
}

bool write (const juce::File& file, const juce::String& text)
{
    return write (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 3)
    {
        std::cerr << "usage: nadrel-presets LV2_DATA_FOLDER VST3_PRESET_FOLDER\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto lv2Folder = cwd.getChildFile (argv[1]);
    const auto vst3Folder = cwd.getChildFile (argv[2]);
    if (lv2Folder.createDirectory().failed() || vst3Folder.createDirectory().failed())
    {
        std::cerr << "nadrel-presets: cannot create the output folders\n";
        return 1;
    }

    const auto states = factoryPresetStates();
    const juce::String pluginUri (JucePlugin_LV2URI);
    bool ok = write (lv2Folder.getChildFile ("presets.ttl"), Lv2PresetData::presetsTurtle (pluginUri, states))
              && write (lv2Folder.getChildFile ("units.ttl"), Lv2PresetData::unitsTurtle (pluginUri));

    // The class ID of JUCE's VST3 processor component for this plug-in.
    const auto classId = Vst3PresetFile::classIdText (0xABCDEF01, 0x9182FAEB, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);
    for (const auto& state : states)
    {
        const auto file = vst3Folder.getChildFile (juce::File::createLegalFileName (state.name) + ".vstpreset");
        const auto data = Vst3PresetFile::create (classId, state.chunk);
        ok = ok && write (file, data.getData(), data.getSize());
    }
    return ok ? 0 : 1;
}
