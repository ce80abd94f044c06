/*
 * Tests the A/B slots of StateManager: switching stores the active slot's parameter snapshot and
 * preset reference and brings back the other's, copying between slots, and reading and writing the
 * stored slot nodes. slotXml returns a stored slot node, a child of the UI node in the parameter
 * tree, as text so a test can show it stayed untouched.
 */
#include "state/StateFixture.h"
#include "state/StateIds.h"

using Slots = StateFixture;

namespace
{
juce::String slotXml (NadrelProcessor& p, const juce::Identifier& type)
{
    return p.parameters.state.getChildWithName (StateIds::uiId).getChildWithName (type).toXmlString();
}
} // namespace

TEST_F (Slots, SwitchingKeepsEachSlotsSoundAndPreset)
{
    const auto fresh = state.capture();

    // A slot never visited starts from the current sound and preset, without an undo step.
    state.switchSlot (1);
    EXPECT_EQ (state.getActiveSlot(), 1);
    EXPECT_EQ (state.capture(), fresh);
    EXPECT_EQ (state.getPresetName(), "Default");
    EXPECT_TRUE (state.getUndoStack().empty()) << "a never-visited slot changes nothing";

    state.loadPreset (4); // Tight Duck
    // Makes slot B's sound differ from its preset reference.
    gesture (ParamId::depth, 20.0f);
    const auto slotB = state.capture();

    state.switchSlot (0);
    EXPECT_EQ (state.capture(), fresh);
    EXPECT_EQ (state.getPresetName(), "Default");
    // Slot A's own preset reference returns with it, so A is not modified.
    EXPECT_FALSE (state.isPresetModified());

    state.switchSlot (1);
    EXPECT_EQ (state.capture(), slotB);
    EXPECT_EQ (state.getPresetName(), "Tight Duck");
    EXPECT_TRUE (state.isPresetModified()) << "B's reference came back with it";

    ChangeMessages messages (state);
    const auto undoSize = state.getUndoStack().size();
    // Switching to the slot already active, and to the out-of-range indices -1 and 2, sends no
    // change message and records no undo step.
    for (int slot : { 1, -1, 2 })
        state.switchSlot (slot);
    EXPECT_FALSE (messages.sent());
    EXPECT_EQ (state.getUndoStack().size(), undoSize);
}

TEST_F (Slots, CopyActiveAToBChangesNoValues)
{
    state.loadPreset (1); // Vocal Space
    gesture (ParamId::mix, 70.0f);
    const auto a = state.capture();
    const auto undoSize = state.getUndoStack().size();

    ChangeMessages messages (state);
    // Copying the active slot into a stored one only stores the sound: the active values stay, no
    // undo step is added and slot 0 stays active, yet a change message goes out.
    state.copySlot (0, 1);
    EXPECT_TRUE (messages.sent());
    EXPECT_EQ (state.capture(), a);
    EXPECT_EQ (state.getUndoStack().size(), undoSize);
    EXPECT_EQ (state.getActiveSlot(), 0);

    set (ParamId::mix, 10.0f); // A moves on; B keeps the copy
    state.switchSlot (1);
    EXPECT_EQ (state.capture(), a);
    EXPECT_EQ (state.getPresetName(), "Vocal Space");
    EXPECT_FALSE (state.isUserPreset());
    EXPECT_TRUE (state.isPresetModified()) << "the reference is Vocal Space's, not the copied sound";
}

TEST_F (Slots, CopyStoredBIntoActiveAIsOneUndoStep)
{
    state.switchSlot (1);
    state.loadPreset (4); // Tight Duck
    const auto b = state.capture();
    state.switchSlot (0);
    const auto a = state.capture();
    const auto storedB = slotXml (processor, StateIds::slotBId);
    const auto undoSize = state.getUndoStack().size();

    // Copying a stored slot into the active one applies its sound and preset reference as a single
    // undo step and leaves the stored node as it was.
    state.copySlot (1, 0);
    EXPECT_EQ (state.capture(), b);
    EXPECT_EQ (state.getUndoStack().size(), undoSize + 1);
    EXPECT_EQ (state.getPresetName(), "Tight Duck");
    EXPECT_FALSE (state.isPresetModified());
    EXPECT_EQ (slotXml (processor, StateIds::slotBId), storedB);

    state.undo();
    EXPECT_EQ (state.capture(), a);
}

TEST_F (Slots, CopyFromASlotNeverStoredDoesNothing)
{
    gesture (ParamId::depth, 40.0f);
    const auto before = processor.parameters.copyState().toXmlString();
    ChangeMessages messages (state);

    // Three no-ops: slot 1 was never stored, slot 0 is copied onto itself, and target index 2 is
    // out of range.
    state.copySlot (1, 0);
    state.copySlot (0, 0);
    state.copySlot (0, 2);
    EXPECT_EQ (processor.parameters.copyState().toXmlString(), before);
    // Only the gesture's own undo step remains.
    EXPECT_EQ (state.getUndoStack().size(), 1u);
    EXPECT_FALSE (messages.sent());
}

TEST_F (Slots, StoredNodesAreReadByIdAndClamped)
{
    gesture (ParamId::depth, 40.0f);
    const auto current = state.capture();

    juce::ValueTree node (StateIds::slotAId);
    // Builds one stored entry as a paramTag node with id and value properties.
    auto entry = [] (const char* id, const juce::var& v) {
        return juce::ValueTree (StateIds::paramTag, { { StateIds::idId, id }, { StateIds::valueId, v } });
    };
    node.appendChild (entry ("carve", 55.0), nullptr);
    node.appendChild (entry ("reverbSize", 500.0), nullptr);      // beyond the range
    node.appendChild (entry ("Depth", 10.0), nullptr);            // IDs are case-sensitive
    node.appendChild (entry ("loudness", 3.0), nullptr);          // no such parameter
    node.appendChild (entry ("mix", "not a number"), nullptr);    // reads as 0
    node.appendChild (entry ("preDelay", std::nan ("")), nullptr); // ignored

    // Entries are matched by exact ID, values clamped into each range, non-numbers read as 0 and
    // NaN skipped; parameters without a usable entry keep their current value. The snapshot holds
    // normalized values, hence convertFrom0to1.
    const auto read = state.readSnapshot (node);
    const auto ids = snapshotIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        auto& p = parameter (ids[i]);
        const auto value = p.convertFrom0to1 (read[i]);
        const juce::String id (ids[i]);
        if (id == "carve")
            EXPECT_FLOAT_EQ (value, 55.0f);
        else if (id == "reverbSize")
            EXPECT_FLOAT_EQ (value, 100.0f);
        else if (id == "mix")
            EXPECT_FLOAT_EQ (value, 0.0f);
        else
            EXPECT_EQ (read[i], current[i]) << ids[i] << " keeps its current value";
    }

    // The written form holds plain values in snapshot order.
    const auto written = state.writeSnapshot (StateIds::presetRefId, current);
    // 17 is the number of snapshot IDs: every parameter but bypass and listen.
    ASSERT_EQ (written.getNumChildren(), 17);
    EXPECT_EQ (written.getChild (0)[StateIds::idId].toString(), "depth");
    EXPECT_DOUBLE_EQ (static_cast<double> (written.getChild (0)[StateIds::valueId]), 40.0);
    // Reading what was written gives the same snapshot back.
    EXPECT_EQ (state.readSnapshot (written), current);
}
