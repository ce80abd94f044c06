/*
 * Gives the place and options of the per-user settings file, opens it, and reads two stored
 * choices with fallbacks. open() passes the path from file() with the same options(), so the file
 * is read from and saved to where file() says. On Linux and BSD that path is built from the
 * options' folder and name under the user application data folder.
 */
#include "state/Settings.h"

#include "engine/NumberText.h"

#include <cmath>

namespace Settings
{
juce::PropertiesFile::Options options()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Nadrel";
    o.filenameSuffix = ".settings";
    o.folderName = "Kolvane Audio/Nadrel";
    o.osxLibrarySubFolder = "Application Support";
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    o.doNotSave = false;
    o.millisecondsBeforeSaving = 3000;
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.processLock = nullptr;
    return o;
}

juce::File file()
{
    const auto o = options();
#if JUCE_LINUX || JUCE_BSD
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (o.folderName)
        .getChildFile (o.applicationName + o.filenameSuffix);
#else
    return o.getDefaultFile();
#endif
}

std::unique_ptr<juce::PropertiesFile> open()
{
    return std::make_unique<juce::PropertiesFile> (file(), options());
}

double windowScale (const juce::PropertySet& settings)
{
    const auto stored = settings.containsKey (scaleKey) ? NumberText::toDouble (settings.getValue (scaleKey)) : defaultScale;
    // Snaps the stored scale to the first listed scale within 0.01 of it. A missing key, or a
    // value that matches no listed scale, ends at defaultScale.
    for (auto scale : windowScales)
        if (std::abs (stored - scale) <= 0.01)
            return scale;
    return defaultScale;
}

bool tooltipsShown (const juce::PropertySet& settings)
{
    return settings.getBoolValue (tooltipsKey, defaultTooltips);
}
} // namespace Settings
