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

juce::StringArray neededLibraries (const juce::File& binary)
{
    const auto log = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("readelf-" + binary.getFileName() + ".log");
    Subprocess readelf ({ { NADREL_READELF, "-d", binary.getFullPathName().toStdString() }, {}, log.getFullPathName().toStdString() });
    waitFor (std::chrono::seconds (20), [&] { return ! readelf.isRunning(); });

    juce::StringArray needed;
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    for (const auto& line : lines)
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
