#include "editor/menus/NoticesFile.h"

#include <optional>

#if JUCE_LINUX
 #include <dlfcn.h>
 #include <link.h>
#endif

namespace NoticesFile
{
namespace
{
juce::String shortPath (const juce::File& folder)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    if (folder.isAChildOf (home))
        return "~/" + folder.getRelativePathFrom (home);
    return folder.getFullPathName();
}

// Bundle/Contents/<platform folder>/binary: the VST3 layout everywhere, and every bundle's on macOS.
std::optional<Location> inBundle (const juce::File& module)
{
    const auto contents = module.getParentDirectory().getParentDirectory();
    if (contents.getFileName() != "Contents")
        return std::nullopt;
    const auto bundle = contents.getParentDirectory();
    const auto what = bundle.hasFileExtension ("app") ? "the Nadrel app" : "the Nadrel plug-in";
    return Location { contents.getChildFile ("Resources").getChildFile (fileName),
                      juce::String ("inside ") + what + " (" + bundle.getFileName() + "/Contents/Resources)" };
}

std::optional<Location> inLv2Bundle (const juce::File& module)
{
    const auto bundle = module.getParentDirectory();
    if (! bundle.hasFileExtension ("lv2"))
        return std::nullopt;
    return Location { bundle.getChildFile (fileName), "inside the Nadrel plug-in (" + bundle.getFileName() + ")" };
}

// A program: the notices beside it (as built), in the share folder of its prefix
// (~/.local/bin and ~/.local/share, /usr/bin and /usr/share), or where the install script puts
// them for a program that was copied elsewhere.
Location forProgram (const juce::File& program)
{
    const auto installed = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share/Nadrel");
    const juce::File folders[] = {
        program.getParentDirectory(),
        program.getParentDirectory().getSiblingFile ("share").getChildFile ("Nadrel"),
        installed,
    };
    auto folder = installed;
    for (const auto& candidate : folders)
        if (candidate.getChildFile (fileName).existsAsFile())
        {
            folder = candidate;
            break;
        }
    return { folder.getChildFile (fileName), "in the folder " + shortPath (folder) };
}
} // namespace

juce::File runningModule()
{
#if JUCE_LINUX
    // The main program's own entry has an empty name; a shared library's is its path as loaded.
    Dl_info info {};
    link_map* map = nullptr;
    if (dladdr1 (reinterpret_cast<void*> (&runningModule), &info, reinterpret_cast<void**> (&map), RTLD_DL_LINKMAP) != 0
        && map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0')
        return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (map->l_name));
#endif
    // On macOS JUCE already answers with the binary that holds this code.
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile);
}

Location locate (const juce::File& module)
{
    if (auto bundled = inBundle (module))
        return *bundled;
    if (auto lv2 = inLv2Bundle (module))
        return *lv2;
    return forProgram (module);
}
} // namespace NoticesFile
