/*
 * Resolves --preset and --set requests against the state manager, and saves or lists presets. load
 * refreshes the preset list and tries a listed name before reading the argument as a path from the
 * working directory. applyAll interleaves that load with ParameterText::set calls, so command-line
 * order decides which value wins. save stores a user preset by name, or builds a preset document
 * from the state's snapshot and writes it to a file. Every path returns a ChoiceResult whose
 * exitCode is 0 on success, 1 for a file that cannot be read or written, or 2 for a bad request.
 */
#include "PresetChoice.h"

#include "ParameterText.h"
#include "engine/PluginProcessor.h"
#include "state/PresetFiles.h"
#include "state/StateIds.h"

namespace PresetChoice
{
namespace
{
    // Builds a result carrying only an exit code and message, with no preset name.
    ChoiceResult failure (int code, const juce::String& message)
    {
        ChoiceResult result;
        result.exitCode = code;
        result.error = message;
        return result;
    }

    ChoiceResult named (const juce::String& presetName)
    {
        ChoiceResult result;
        result.presetName = presetName;
        return result;
    }

    // Two passes: an exact match anywhere in the list wins over a case-insensitive one, so "Hall"
    // picks "Hall" even when "hall" is listed earlier. Returns -1 when neither pass matches.
    int indexOfName (const std::vector<StateManager::PresetInfo>& presets, const juce::String& name)
    {
        for (bool ignoreCase : { false, true })
            for (size_t i = 0; i < presets.size(); ++i)
                if (ignoreCase ? presets[i].name.equalsIgnoreCase (name) : presets[i].name == name)
                    return static_cast<int> (i);
        return -1;
    }

    // Builds the hint for an unknown preset: factory names, then user names with their folder
    // ("none" when there are none), then the preset-file alternative.
    juce::String knownPresets (const std::vector<StateManager::PresetInfo>& presets)
    {
        juce::StringArray factory, user;
        for (const auto& entry : presets)
            (entry.factory ? factory : user).add (entry.name);
        return "factory presets: " + factory.joinIntoString (", ") + "; user presets in "
               + PresetFiles::userFolder().getFullPathName() + ": " + (user.isEmpty() ? "none" : user.joinIntoString (", "))
               + "; or give the path of a " + PresetFiles::extension + " file";
    }

    // User presets and explicit files are both loaded through their file, and the given name
    // becomes the reported presetName.
    ChoiceResult loadFile (StateManager& state, const juce::File& file, const juce::String& name)
    {
        if (! state.loadPresetFile (file, name))
            return failure (1, "cannot read a Nadrel preset from " + file.getFullPathName());
        return named (name);
    }
} // namespace

ChoiceResult load (StateManager& state, const juce::String& nameOrPath)
{
    // The list is refreshed first, so user presets saved since the last listing are found.
    state.refreshPresetList();
    const auto& presets = state.getPresets();

    if (const auto index = indexOfName (presets, nameOrPath); index >= 0)
    {
        const auto& entry = presets[static_cast<size_t> (index)];
        // Factory presets are loaded by their list index, user presets by their file.
        if (! entry.factory)
            return loadFile (state, entry.file, entry.name);
        state.loadPreset (index);
        return named (entry.name);
    }

    // This is reached only when no name matched, so a listed preset wins over a file of the same
    // name. A relative path resolves from the working directory.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrPath);
    if (file.existsAsFile())
        return loadFile (state, file, file.getFileNameWithoutExtension());

    return failure (2, "unknown preset \"" + nameOrPath + "\"; " + knownPresets (presets));
}

ChoiceResult applyAll (NadrelProcessor& processor, const RenderOptions& options)
{
    ChoiceResult result;
    const auto& settings = options.settings;
    // The loop runs one step past the last setting. When --preset follows every --set,
    // settingsBeforePreset equals settings.size() and the preset loads in that extra step. With
    // "--set a=1 --preset P --set b=2", settingsBeforePreset is 1: a is set, then P loads over it,
    // then b is set.
    for (size_t i = 0; i <= settings.size(); ++i)
    {
        // The preset loads just before the setting at index settingsBeforePreset; a failed load
        // stops the run with its own exit code.
        if (i == options.settingsBeforePreset && options.preset.isNotEmpty())
            if (result = load (processor.stateManager, options.preset); result.exitCode != 0)
                return result;

        if (i < settings.size())
            if (auto error = ParameterText::set (processor.parameters, settings[i].first, settings[i].second); error.isNotEmpty())
                return failure (2, error);
    }
    return result;
}
ChoiceResult save (StateManager& state, const juce::String& nameOrFile)
{
    // A name counts as a file when it ends in the preset extension or contains '/'. "My Sound" is
    // a user preset name, while "out/My Sound" is a path.
    const bool isFile = nameOrFile.endsWithIgnoreCase (PresetFiles::extension) || nameOrFile.containsChar ('/');
    if (! isFile)
    {
        const auto name = nameOrFile.trim();
        const auto target = PresetFiles::userFolder().getChildFile (presetFileName (name));
        // Checked before saving, so replaced reports whether an existing preset was overwritten.
        const bool existed = target.existsAsFile();
        if (! state.saveUserPreset (name))
            return failure (1, "cannot save the user preset \"" + name + "\" in " + PresetFiles::userFolder().getFullPathName());
        auto result = named (name);
        result.file = target;
        result.replaced = existed;
        return result;
    }

    auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);
    // A path containing '/' but lacking the preset extension is refused with code 2 rather than
    // having the extension added.
    if (! file.hasFileExtension (PresetFiles::extension))
        return failure (2, "a preset file's name ends in " + juce::String (PresetFiles::extension) + ": " + file.getFullPathName());

    // The same values the plug-in stores in a preset, bypass and listen left out.
    std::vector<PresetFiles::StoredValue> values;
    const auto stored = state.writeSnapshot (StateIds::presetRefId, state.capture());
    for (const auto& child : stored)
        values.push_back ({ child.getProperty (StateIds::idId).toString(), static_cast<double> (child.getProperty (StateIds::valueId)) });

    const auto name = file.getFileNameWithoutExtension();
    const bool existed = file.existsAsFile();
    // The parent folder is not created here; a missing folder is reported as a write failure with
    // code 1.
    if (! file.getParentDirectory().isDirectory() || ! PresetFiles::write (*PresetFiles::createDocument (name, values), file))
        return failure (1, "cannot write the preset file " + file.getFullPathName());
    auto result = named (name);
    result.file = file;
    result.replaced = existed;
    return result;
}

// User lines carry the preset's full file path. The folder line comes last and is present even
// when there are no user presets.
juce::StringArray listAll (StateManager& state)
{
    state.refreshPresetList();
    juce::StringArray lines;
    for (const auto& entry : state.getPresets())
        lines.add (entry.factory ? "factory\t" + entry.name : "user\t" + entry.name + "\t" + entry.file.getFullPathName());
    lines.add ("folder\t" + PresetFiles::userFolder().getFullPathName());
    return lines;
}
} // namespace PresetChoice
