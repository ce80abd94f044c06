#include "PresetChoice.h"

#include "ParameterText.h"
#include "engine/PluginProcessor.h"
#include "state/PresetFiles.h"

namespace PresetChoice
{
namespace
{
    ChoiceResult failure (int code, const juce::String& message)
    {
        return { code, message, {} };
    }

    int indexOfName (const std::vector<StateManager::PresetInfo>& presets, const juce::String& name)
    {
        for (bool ignoreCase : { false, true })
            for (size_t i = 0; i < presets.size(); ++i)
                if (ignoreCase ? presets[i].name.equalsIgnoreCase (name) : presets[i].name == name)
                    return static_cast<int> (i);
        return -1;
    }

    juce::String knownPresets (const std::vector<StateManager::PresetInfo>& presets)
    {
        juce::StringArray factory, user;
        for (const auto& entry : presets)
            (entry.factory ? factory : user).add (entry.name);
        return "factory presets: " + factory.joinIntoString (", ") + "; user presets in "
               + PresetFiles::userFolder().getFullPathName() + ": " + (user.isEmpty() ? "none" : user.joinIntoString (", "))
               + "; or give the path of a " + PresetFiles::extension + " file";
    }

    ChoiceResult loadFile (StateManager& state, const juce::File& file, const juce::String& name)
    {
        if (! state.loadPresetFile (file, name))
            return failure (1, "cannot read a Nadrel preset from " + file.getFullPathName());
        return { 0, {}, name };
    }
} // namespace

ChoiceResult load (StateManager& state, const juce::String& nameOrPath)
{
    state.refreshPresetList();
    const auto& presets = state.getPresets();

    if (const auto index = indexOfName (presets, nameOrPath); index >= 0)
    {
        const auto& entry = presets[static_cast<size_t> (index)];
        if (! entry.factory)
            return loadFile (state, entry.file, entry.name);
        state.loadPreset (index);
        return { 0, {}, entry.name };
    }

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
    if (file.existsAsFile())
        return loadFile (state, file, file.getFileNameWithoutExtension());

    return failure (2, "unknown preset \"" + nameOrPath + "\"; " + knownPresets (presets));
}

ChoiceResult applyAll (NadrelProcessor& processor, const RenderOptions& options)
{
    ChoiceResult result;
    const auto& settings = options.settings;
    for (size_t i = 0; i <= settings.size(); ++i)
    {
        if (i == options.settingsBeforePreset && options.preset.isNotEmpty())
            if (result = load (processor.stateManager, options.preset); result.exitCode != 0)
                return result;

        if (i < settings.size())
            if (auto error = ParameterText::set (processor.parameters, settings[i].first, settings[i].second); error.isNotEmpty())
                return failure (2, error);
    }
    return result;
}
} // namespace PresetChoice
