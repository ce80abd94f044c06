#include "Vst3PresetFile.h"

namespace Vst3PresetFile
{
juce::String classIdText (juce::uint32 a, juce::uint32 b, juce::uint32 c, juce::uint32 d)
{
    juce::String text;
    for (auto word : { a, b, c, d })
        text << juce::String::toHexString (static_cast<juce::int64> (word)).paddedLeft ('0', 8).toUpperCase();
    return text;
}

juce::MemoryBlock create (const juce::String& classId, const juce::MemoryBlock& componentState)
{
    jassert (classId.length() == 32);

    // Header: "VST3", format version 1, the ASCII class ID, then where the chunk list starts.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto listOffset = headerSize + static_cast<juce::int64> (componentState.getSize());

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (listOffset);
    out.write (componentState.getData(), componentState.getSize());

    // The chunk list: one entry, the component state ("Comp"), by offset and size.
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 (static_cast<juce::int64> (componentState.getSize()));
    return out.getMemoryBlock();
}
} // namespace Vst3PresetFile
