/*
 * Tests the state chunk that getStateInformation writes and setStateInformation reads: an 8-byte
 * header of four magic bytes and a little-endian length, the single-line XML text, then one zero
 * byte. Restoring must bring back parameters, slots, preset reference and panel, tolerate some
 * damage, leave everything untouched when the chunk cannot be read or is cut short, and clear the
 * undo history when it succeeds. The helpers pull the text out of a chunk, wrap text in a new
 * header and overwrite the length field, so damaged chunks can be built from a good one.
 */
#include "state/StateFixture.h"
#include "state/StateIds.h"

#include <functional>

namespace
{
juce::MemoryBlock chunkOf (NadrelProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// The XML text inside a chunk.
juce::String textOf (const juce::MemoryBlock& chunk)
{
    // Skips the 8 header bytes and drops the trailing zero, so 9 bytes fewer than the chunk.
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, static_cast<int> (chunk.getSize()) - 9);
}

juce::MemoryBlock wrap (const juce::String& text)
{
    juce::MemoryBlock block;
    // OutputStream::writeInt writes little-endian, matching the header read below; the length
    // counts UTF-8 bytes without the trailing zero.
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (text.getNumBytesAsUTF8()));
    out << text;
    out.writeByte (0);
    return block;
}

juce::MemoryBlock withLengthField (juce::MemoryBlock block, juce::uint32 length)
{
    // Overwrites bytes 4 to 7, lowest byte first; 0x7fffffff becomes ff ff ff 7f.
    auto* field = static_cast<juce::uint8*> (block.getData()) + 4;
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<juce::uint8> (length >> (8 * i));
    return block;
}

void restore (NadrelProcessor& p, const juce::MemoryBlock& chunk)
{
    p.setStateInformation (chunk.getData(), static_cast<int> (chunk.getSize()));
}

juce::String stateXml (NadrelProcessor& p)
{
    return p.parameters.copyState().toXmlString();
}
} // namespace

class StateChunk : public StateFixture
{
protected:
    // A second instance in the same home, as when a host reopens a project.
    NadrelProcessor other;
    // Built after the fixture's processor, in the same home.
    StateManager& otherState = other.stateManager;

    float otherPlain (const char* id) const
    {
        auto* p = other.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
};

TEST_F (StateChunk, FreshInstanceWritesTheDocumentedChunk)
{
    const auto chunk = chunkOf (processor);
    ASSERT_GT (chunk.getSize(), 9u);
    const auto* bytes = static_cast<const char*> (chunk.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    // The length field counts exactly the bytes between the header and the trailing zero.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), chunk.getSize() - 9);
    EXPECT_EQ (bytes[chunk.getSize() - 1], 0);

    const auto text = textOf (chunk);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Nadrel");
    EXPECT_EQ (xml->getStringAttribute ("stateVersion"), "1");
    int params = 0;
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        params += child->hasAttribute ("id") && child->hasAttribute ("value") ? 1 : 0;
    // All 19 parameters are stored, while the preset reference below holds only the 17 snapshot
    // IDs, each as a P node with attribute v.
    EXPECT_EQ (params, 19);

    const auto* ui = xml->getChildByName ("UI");
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (ui->getStringAttribute ("presetName"), "Default");
    const auto* reference = ui->getChildByName ("PresetRef");
    ASSERT_NE (reference, nullptr);
    ASSERT_EQ (reference->getNumChildElements(), 17);
    const auto ids = snapshotIds();
    for (int i = 0; i < 17; ++i)
    {
        EXPECT_EQ (reference->getChildElement (i)->getTagName(), "P");
        EXPECT_EQ (reference->getChildElement (i)->getStringAttribute ("id"), ids[static_cast<size_t> (i)]);
    }
    // 62 is depth's value in a fresh instance.
    EXPECT_DOUBLE_EQ (reference->getChildByAttribute ("id", "depth")->getDoubleAttribute ("v"), 62.0);
}

TEST_F (StateChunk, RestoreBringsBackValuesAndBookkeeping)
{
    // A fresh instance restores as an unmodified "Default".
    restore (other, chunkOf (processor));
    EXPECT_EQ (otherState.getPresetName(), "Default");
    EXPECT_FALSE (otherState.isPresetModified());

    // A used one brings its sound, slots, preset and panel back.
    state.loadPreset (3); // Far Away
    // The changes after the switch land in slot B, leaving A on Far Away as loaded.
    state.switchSlot (1);
    set (ParamId::depth, 33.0f);
    set (ParamId::bypass, 1.0f);
    set (ParamId::listen, 1.0f);
    // Marks the advanced panel open through the UI node's property, which the restore must carry
    // over.
    processor.parameters.state.getOrCreateChildWithName (StateIds::uiId, nullptr).setProperty (StateIds::advancedId, true, nullptr);

    restore (other, chunkOf (processor));
    for (const auto& definition : ParamLayout::definitions)
        EXPECT_FLOAT_EQ (otherPlain (definition.id), plain (definition.id)) << definition.id;
    EXPECT_EQ (otherState.getPresetName(), "Far Away");
    EXPECT_TRUE (otherState.isPresetModified());
    EXPECT_EQ (otherState.getActiveSlot(), 1);
    EXPECT_TRUE (otherState.isAdvancedOpen());

    // Slot A was stored untouched, so it comes back with Far Away's depth of 90 and unmodified.
    otherState.switchSlot (0);
    EXPECT_FLOAT_EQ (otherPlain (ParamId::depth), 90.0f);
    EXPECT_FALSE (otherState.isPresetModified());
    EXPECT_EQ (other.parameters.state.getType().toString(), "Nadrel");
}

TEST_F (StateChunk, ToleratedChunks)
{
    set (ParamId::depth, 20.0f);
    set (ParamId::release, 900.0f);
    // Makes "Mine" the preset reference with the current sound, so the chunk's preset is
    // unmodified.
    state.setPresetReference ("Mine", state.capture());
    const auto text = textOf (chunkOf (processor));

    struct Case
    {
        const char* what;
        std::function<juce::MemoryBlock()> chunk;
        float depth;             // expected after restore
        const char* presetName;
    };
    // Expected results: a root in other letter case is still read; without the UI node the values
    // return but the preset falls back to an unmodified Default; a missing or NaN depth gives
    // depth 62 while release still returns; an oversized length field still reads.
    const Case cases[] = {
        { "root in other letter case",
          [&] { return wrap (text.replace ("<Nadrel ", "<nadrel ").replace ("</Nadrel>", "</nadrel>")); }, 20.0f, "Mine" },
        { "no UI node",
          [&] {
              auto xml = juce::parseXML (text);
              xml->removeChildElement (xml->getChildByName ("UI"), true);
              return wrap (xml->toString (juce::XmlElement::TextFormat().singleLine()));
          },
          20.0f, "Default" },
        { "depth's PARAM node missing",
          [&] {
              auto xml = juce::parseXML (text);
              xml->removeChildElement (xml->getChildByAttribute ("id", "depth"), true);
              return wrap (xml->toString (juce::XmlElement::TextFormat().singleLine()));
          },
          62.0f, "Mine" },
        { "depth not a number",
          [&] { return wrap (text.replace ("id=\"depth\" value=\"20.0\"", "id=\"depth\" value=\"nan\"")); }, 62.0f, "Mine" },
        { "length field larger than the data",
          [&] { return withLengthField (wrap (text), 0x7fffffff); },
          20.0f, "Mine" },
    };

    // Guards the text replacement in the NaN case: without this pattern that case would change
    // nothing.
    ASSERT_TRUE (text.contains ("id=\"depth\" value=\"20.0\""));
    for (const auto& c : cases)
    {
        NadrelProcessor target;
        // Both start at values other than the chunk's, so every expected value must come from the
        // restore.
        target.parameters.getParameter (ParamId::depth)->setValueNotifyingHost (0.5f);
        target.parameters.getParameter (ParamId::release)->setValueNotifyingHost (0.1f);
        restore (target, c.chunk());
        auto* depth = target.parameters.getParameter (ParamId::depth);
        auto* release = target.parameters.getParameter (ParamId::release);
        EXPECT_NEAR (depth->convertFrom0to1 (depth->getValue()), c.depth, 1e-3f) << c.what;
        EXPECT_NEAR (release->convertFrom0to1 (release->getValue()), 900.0f, 1e-2f) << c.what;
        EXPECT_EQ (target.stateManager.getPresetName(), c.presetName) << c.what;
        // Every case restores into slot 0, the slot active when the chunk was saved.
        EXPECT_EQ (target.stateManager.getActiveSlot(), 0) << c.what;
        if (juce::String (c.presetName) == "Default")
        {
            EXPECT_FALSE (target.stateManager.isPresetModified()) << c.what;
        }
        EXPECT_EQ (target.parameters.state.getType().toString(), "Nadrel") << c.what;
    }
}

TEST_F (StateChunk, UnreadableChunksChangeNothing)
{
    const auto good = chunkOf (processor);
    const auto text = textOf (good);

    gesture (ParamId::depth, 10.0f);
    gesture (ParamId::carve, 50.0f);
    state.undo();
    state.switchSlot (1);
    const auto before = stateXml (processor);
    const auto undoSize = state.getUndoStack().size();
    // The undo above left one redo entry; it must survive every refused chunk.
    ASSERT_EQ (state.getRedoStack().size(), 1u);

    auto badMagic = good;
    static_cast<char*> (badMagic.getData())[0] = 'X';
    // Empty, header only, wrong magic, a zero or negative length, text that is not XML, a root of
    // another name and a preset file's root: each is refused.
    const juce::MemoryBlock cases[] = {
        {},
        juce::MemoryBlock (good.getData(), 8),                   // header only
        badMagic,
        withLengthField (good, 0),
        withLengthField (good, 0x80000000), // negative when read as an int
        wrap ("this is not XML"),
        wrap (text.replace ("<Nadrel ", "<Other ").replace ("</Nadrel>", "</Other>")),
        wrap ("<?xml version=\"1.0\"?><NadrelPreset name=\"x\"/>"),
    };

    ChangeMessages messages (state);
    for (const auto& chunk : cases)
    {
        restore (processor, chunk);
        EXPECT_EQ (stateXml (processor), before);
        EXPECT_EQ (state.getUndoStack().size(), undoSize);
        EXPECT_EQ (state.getRedoStack().size(), 1u);
        EXPECT_FALSE (messages.sent());
    }
    // A null pointer with a non-zero size is refused as well.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (stateXml (processor), before);
}

TEST_F (StateChunk, RestoreEmptiesTheHistoryAndTellsTheEditor)
{
    const auto chunk = chunkOf (processor);
    gesture (ParamId::depth, 10.0f);
    gesture (ParamId::depth, 20.0f);
    state.undo();
    ASSERT_FALSE (state.getUndoStack().empty());
    ASSERT_FALSE (state.getRedoStack().empty());

    ChangeMessages messages (state);
    restore (processor, chunk);
    EXPECT_TRUE (messages.sent());
    EXPECT_TRUE (state.getUndoStack().empty());
    EXPECT_TRUE (state.getRedoStack().empty());

    // Both stacks are empty, so neither call moves depth from the chunk's 62 or sends a message.
    state.undo();
    state.redo();
    EXPECT_FLOAT_EQ (plain (ParamId::depth), 62.0f);
    EXPECT_FALSE (messages.sent());
}

TEST_F (StateChunk, EveryCutOfAChunkIsIgnored)
{
    set (ParamId::depth, 20.0f);
    const auto chunk = chunkOf (processor);
    const auto raw = juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, static_cast<int> (chunk.getSize()) - 9);
    // Offset just past the closing root tag: 8 header bytes, the tag's character index, and its 9
    // characters; a tag at index 1000 gives 1017.
    const auto complete = static_cast<size_t> (8 + raw.indexOf ("</Nadrel>") + 9); // ASCII, so bytes = characters
    ASSERT_GT (complete, 100u);

    const auto before = stateXml (other);
    // Every shorter prefix, header included, must leave the state unchanged.
    for (size_t cut = 0; cut < complete; ++cut)
    {
        restore (other, juce::MemoryBlock (chunk.getData(), cut));
        ASSERT_EQ (stateXml (other), before) << "cut after " << cut << " bytes";
    }
    // Ends at the closing tag without the trailing zero, while the length field still claims the
    // full text.
    restore (other, juce::MemoryBlock (chunk.getData(), complete));
    EXPECT_FLOAT_EQ (otherPlain (ParamId::depth), 20.0f) << "the complete text is enough";
}
