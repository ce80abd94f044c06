#include "state/PresetFiles.h"

#include "engine/NumberText.h"

#include "state/StateIds.h"
#include "state/StrictXml.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace PresetFiles
{
namespace
{
    // A preset is about two kilobytes; anything far larger is not one of ours, and reading it
    // whole could exhaust memory.
    constexpr juce::int64 largestReadableFile = 1 << 20;
} // namespace

juce::File userFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Audio/Presets/Kolvane Audio/Nadrel");
}

juce::Array<juce::File> findUserPresets (const juce::File& folder)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + extension);

    struct ByNaturalName
    {
        static int compareElements (const juce::File& a, const juce::File& b)
        {
            return a.getFileNameWithoutExtension().compareNatural (b.getFileNameWithoutExtension(), false);
        }
    } order;
    files.sort (order, true);
    return files;
}

std::unique_ptr<juce::XmlElement> createDocument (const juce::String& name, const std::vector<StoredValue>& values)
{
    auto root = std::make_unique<juce::XmlElement> (rootTag);
    root->setAttribute (nameAttribute, name);
    root->setAttribute (versionAttribute, formatVersion);
    for (const auto& stored : values)
    {
        auto* p = root->createNewChildElement (StateIds::paramTag.toString());
        p->setAttribute (StateIds::idId, stored.id);
        p->setAttribute (StateIds::valueId, stored.value);
    }
    return root;
}

std::unique_ptr<juce::XmlElement> parse (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > largestReadableFile)
        return {};
    // Parsed from text so that a document type in the file can never pull in other files.
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    return StrictXml::parseUtf8 (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

std::optional<std::vector<StoredValue>> read (const juce::File& file)
{
    const auto root = parse (file);
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
        return std::nullopt;

    std::vector<StoredValue> values;
    for (auto* child : root->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (StateIds::paramTag.toString()))
            values.push_back ({ child->getStringAttribute (StateIds::idId),
                                NumberText::toDouble (child->getStringAttribute (StateIds::valueId, "0")) });
    return values;
}

bool write (const juce::XmlElement& document, const juce::File& target)
{
    juce::MemoryOutputStream text;
    document.writeTo (text, juce::XmlElement::TextFormat());

    // The temporary name does not end in the preset extension, so a write interrupted by a
    // crash never shows up in the preset list.
    const juce::TemporaryFile temporary (target, target.getSiblingFile (target.getFileName() + ".part"));
    {
        juce::FileOutputStream out (temporary.getFile());
        // A stream opens at the end of an existing file; a leftover from a crash must go.
        if (! out.openedOk() || ! out.setPosition (0) || out.truncate().failed())
            return false;
        out.write (text.getData(), text.getDataSize());
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    // The stream does not notice a short write (a full disk, a file size limit): only the
    // size on disk tells.
    if (temporary.getFile().getSize() != static_cast<juce::int64> (text.getDataSize()))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}
bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
#if JUCE_WINDOWS
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
#else
    struct stat first {};
    struct stat second {};
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &second) == 0
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}
} // namespace PresetFiles

juce::String presetFileName (const juce::String& name)
{
    return juce::File::createLegalFileName (name.trim()) + PresetFiles::extension;
}
