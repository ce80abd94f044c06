#include "Subprocess.h"
#include "TestHost.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <fstream>

// The libraries each plug-in binary asks the system for (readelf -d, NEEDED): none that
// Nadrel has no use for. Debian's JUCE would bring libpng and libjpeg to every binary.

namespace
{
std::vector<juce::File> pluginBinaries()
{
    const auto vst3 = bundleOf (BundleFormat::vst3).getChildFile ("Contents/x86_64-linux/Nadrel.so");
    const auto lv2 = bundleOf (BundleFormat::lv2).getChildFile ("libNadrel.so");
    return { vst3, lv2, juce::File (NADREL_STANDALONE) };
}

juce::StringArray readelf (const char* option, const juce::File& binary)
{
    const auto log = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                         .getChildFile (juce::String ("readelf") + option + "-" + binary.getParentDirectory().getFileName() + "-" + binary.getFileName() + ".log");
    Subprocess readelf ({ { NADREL_READELF, option, "-W", binary.getFullPathName().toStdString() }, {}, log.getFullPathName().toStdString() });
    waitFor (std::chrono::seconds (20), [&] { return ! readelf.isRunning(); });

    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    return lines;
}

juce::StringArray neededLibraries (const juce::File& binary)
{
    juce::StringArray needed;
    for (const auto& line : readelf ("-d", binary))
        if (line.contains ("(NEEDED)"))
            needed.add (line.fromFirstOccurrenceOf ("[", false, false).upToFirstOccurrenceOf ("]", false, false));
    return needed;
}

void expectNoneOf (const juce::StringArray& unwanted)
{
    for (const auto& binary : pluginBinaries())
    {
        ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();
        const auto needed = neededLibraries (binary);
        EXPECT_TRUE (needed.contains ("libc.so.6")) << "readelf found no libraries in " << binary.getFullPathName();
        for (const auto& library : needed)
            for (const auto& prefix : unwanted)
                EXPECT_FALSE (library.startsWith (prefix)) << binary.getFileName() << " links " << library;
    }
}
} // namespace

TEST (LinkedLibraries, NoImageCodecs)
{
    expectNoneOf ({ "libpng", "libjpeg" });
}

// The plug-in reads no audio files. The shared code stops linking the codec libraries once
// JUCE's own file readers are switched off (JUCE_USE_FLAC=0, JUCE_USE_OGGVORBIS=0): until that
// build, this check is skipped.
TEST (LinkedLibraries, NoAudioCodecs)
{
    if (! NADREL_PLUGIN_WITHOUT_CODECS)
        GTEST_SKIP() << "this build still gives JUCE its FLAC and Ogg Vorbis readers (JUCE_USE_FLAC is not 0)";
    expectNoneOf ({ "libFLAC", "libvorbis", "libogg", "libsndfile", "libopus", "libmp3lame", "libmpg123" });
}

// A plug-in binary exports its format's entry points and nothing else: a host that loads
// plug-ins into one symbol namespace must not bind another binary's calls to Nadrel's
// functions (or Nadrel's to another's BinaryData) because the names are the same.
TEST (LinkedLibraries, PluginsExportOnlyTheirEntryPoints)
{
    const std::pair<juce::File, juce::StringArray> expected[] {
        { pluginBinaries()[0], { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
        { pluginBinaries()[1], { "lv2_descriptor", "lv2ui_descriptor" } },
    };
    for (const auto& [binary, entryPoints] : expected)
    {
        ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();
        // Num: Value Size Type Bind Vis Ndx Name; defined symbols have a section number.
        juce::StringArray exported;
        for (const auto& line : readelf ("--dyn-syms", binary))
        {
            auto fields = juce::StringArray::fromTokens (line, " ", "");
            fields.removeEmptyStrings();
            if (fields.size() >= 8 && fields[0].endsWithChar (':') && fields[6] != "UND" && fields[6] != "Ndx" && fields[3] != "SECTION"
                && fields[4] != "LOCAL")
                exported.add (fields[7].upToFirstOccurrenceOf ("@", false, false));
        }
        exported.sort (false);
        EXPECT_EQ (exported.joinIntoString (" "), entryPoints.joinIntoString (" ")) << binary.getFullPathName();
    }
}
