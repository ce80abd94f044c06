/*
 * Switches and copies between the two A/B slots, whose stored nodes live in the UI node under the
 * types slotNodeType gives. Leaving a slot stores the live values, preset name, kind and reference
 * in that slot's node. Entering a slot reads them back through takeOverSlot, which records an undo
 * entry first. The slotId property says which slot is live; the live slot's stored node, if any,
 * holds only what that slot had when it was last left.
 */
#include "state/StateIds.h"
#include "state/StateManager.h"

// The A/B comparison. The active slot is the live sound with the UI node's preset name, kind
// and reference; the other slot is a stored node of the same three things.

namespace
{
void copyProperty (const juce::ValueTree& from, juce::ValueTree& to, const juce::Identifier& property)
{
    // Mirrors presence as well as value: a property the source lacks is removed rather than left
    // over from the previous slot.
    if (from.hasProperty (property))
        to.setProperty (property, from.getProperty (property), nullptr);
    else
        to.removeProperty (property, nullptr);
}

bool isSlot (int slot)
{
    return slot == 0 || slot == 1;
}
} // namespace

juce::ValueTree StateManager::storeCurrentSlot (const juce::Identifier& type) const
{
    // The caller picks the node type, so the same node can serve as the slot being left or as a
    // copy target.
    auto node = writeSnapshot (type, capture());
    node.setProperty (StateIds::presetNameId, getPresetName(), nullptr);
    node.setProperty (StateIds::presetFileId, isUserPreset(), nullptr);
    if (const auto reference = uiNode().getChildWithName (StateIds::presetRefId); reference.isValid())
        node.appendChild (reference.createCopy(), nullptr);
    return node;
}

void StateManager::takeOverSlot (const juce::ValueTree& slot)
{
    beginUserChange();
    // readSnapshot keeps live values for any parameters the slot node lacks.
    apply (readSnapshot (slot));

    auto ui = uiNodeForWriting();
    copyProperty (slot, ui, StateIds::presetNameId);
    copyProperty (slot, ui, StateIds::presetFileId);
    // The old reference is removed even when the slot has none, so a slot without a reference
    // shows as unmodified.
    ui.removeChild (ui.getChildWithName (StateIds::presetRefId), nullptr);
    if (const auto reference = slot.getChildWithName (StateIds::presetRefId); reference.isValid())
        ui.appendChild (reference.createCopy(), nullptr);
}

void StateManager::switchSlot (int slot)
{
    const auto active = getActiveSlot();
    if (! isSlot (slot) || slot == active)
        return;

    // Stored before anything changes, so the slot being left keeps the live sound.
    replaceChild (storeCurrentSlot (StateIds::slotNodeType (active)));

    // A slot never visited simply inherits the current sound.
    if (const auto incoming = uiNode().getChildWithName (StateIds::slotNodeType (slot)); incoming.isValid())
        takeOverSlot (incoming);

    // Set after takeOverSlot; nothing that takeOverSlot calls reads the active slot.
    uiNodeForWriting().setProperty (StateIds::slotId, slot, nullptr);
    sendChangeMessage();
}

void StateManager::copySlot (int from, int to)
{
    if (! isSlot (from) || ! isSlot (to) || from == to)
        return;

    const auto active = getActiveSlot();
    juce::ValueTree source;
    if (from == active)
    {
        // The live sound is captured, since the active slot's stored node can be out of date.
        source = storeCurrentSlot (StateIds::slotNodeType (to));
    }
    else
    {
        // A copy of an invalid tree stays invalid, so copying from a slot that was never visited
        // does nothing.
        source = uiNode().getChildWithName (StateIds::slotNodeType (from)).createCopy();
        if (! source.isValid())
            return;
    }

    if (to == active)
    {
        // Copying onto the live slot loads the source as a user change, with its own undo entry.
        takeOverSlot (source);
    }
    else
    {
        // The copy is retyped so that replaceChild stores it under the target slot's name.
        juce::ValueTree copy (StateIds::slotNodeType (to));
        copy.copyPropertiesAndChildrenFrom (source, nullptr);
        replaceChild (copy);
    }
    sendChangeMessage();
}
