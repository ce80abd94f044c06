/*
 * Turns the listed parameters into snapshots and back, keeps the undo and redo stacks, and stores
 * preset bookkeeping in the UI child of the parameter tree. capture reads each listed parameter's
 * normalised value in list order, and apply writes a snapshot of the same length back with host
 * gestures. writeSnapshot and readSnapshot turn a snapshot into child nodes of plain values keyed
 * by parameter ID, and back again. beginUserChange must run before a user edit so that the sound
 * before the edit lands on the undo stack. restore replaces the whole tree and drops the history.
 */
#include "state/StateManager.h"

#include "engine/Parameters.h"
#include "state/FactoryPresets.h"
#include "state/Settings.h"
#include "state/StateIds.h"

#include <cmath>
#include <optional>

namespace
{
// Values that count as "the same sound": apply ignores smaller moves, so an undo that touches
// one knob sends one gesture to the host; comparisons forgive the round trip through text.
constexpr float applyTolerance = 1.0e-6f;
// Used both to skip duplicate undo entries and to decide whether the sound still matches its
// preset; 1e-4 on the 0-to-1 scale is a hundred times looser than applyTolerance.
constexpr float sameSoundTolerance = 1.0e-4f;
// Once a push takes the undo stack past this count, the oldest entry is dropped, so at most 100
// snapshots remain.
constexpr size_t undoLimit = 100;

// The normalised position of a stored plain value, clamped by the parameter's range; nothing
// for a value that is not a finite number.
std::optional<float> normalisedFor (const juce::RangedAudioParameter& parameter, double plain)
{
    // Checked before clamping; when nothing comes back, the caller keeps whatever value its
    // snapshot already held for this parameter.
    if (! std::isfinite (plain))
        return std::nullopt;
    const auto& range = parameter.getNormalisableRange();
    // Example: a stored 25 for a range of 0 to 20 clamps to 20 and converts to 1.0.
    const auto clamped = juce::jlimit (static_cast<double> (range.start), static_cast<double> (range.end), plain);
    return parameter.convertTo0to1 (static_cast<float> (clamped));
}
} // namespace

StateManager::StateManager (juce::AudioProcessor& owner, juce::AudioProcessorValueTreeState& state)
    : processor (owner), parameterState (state), settings (Settings::open())
{
    // The list keeps the processor's order, which every snapshot index follows. Only ranged
    // parameters can be converted to plain values, and bypass and listen are left out so that
    // history and presets never move them.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != ParamId::bypass && ranged->getParameterID() != ParamId::listen)
                params.push_back (ranged);

    // The list must exist before the reference below is set, since getPresetIndex and every preset
    // call index into it.
    refreshPresetList();
    // A fresh tree has no UI node yet; uiNodeForWriting creates it, and the current values become
    // the unmodified reference of the first factory preset.
    if (! uiNodeForWriting().hasProperty (StateIds::presetNameId))
        setPresetReference (factoryPresets().front().name, capture());
}

StateManager::~StateManager() = default;

//==============================================================================
Snapshot StateManager::capture() const
{
    Snapshot snapshot;
    snapshot.reserve (params.size());
    for (auto* parameter : params)
        snapshot.push_back (parameter->getValue());
    return snapshot;
}

void StateManager::apply (const Snapshot& snapshot)
{
    // A snapshot of another length is ignored entirely, since its positions would not line up with
    // the parameters.
    if (snapshot.size() != params.size())
        return;

    // Reset to false when apply returns, so isApplying is true only while the loop below is
    // setting values.
    const juce::ScopedValueSetter<bool> applyingNow (applying, true);
    for (size_t i = 0; i < params.size(); ++i)
    {
        auto& parameter = *params[i];
        // Skipping parameters that do not move keeps the host from recording gestures for
        // untouched knobs. For example, undoing one knob's move sends exactly one gesture.
        if (std::abs (parameter.getValue() - snapshot[i]) > applyTolerance)
        {
            parameter.beginChangeGesture();
            parameter.setValueNotifyingHost (snapshot[i]);
            parameter.endChangeGesture();
        }
    }
    // Sent even when no parameter moved.
    sendChangeMessage();
}

std::vector<PresetFiles::StoredValue> StateManager::storedValues (const Snapshot& snapshot) const
{
    std::vector<PresetFiles::StoredValue> values;
    // A snapshot longer or shorter than the parameter list is cut to the shorter of the two.
    for (size_t i = 0; i < juce::jmin (snapshot.size(), params.size()); ++i)
        values.push_back ({ params[i]->getParameterID(), static_cast<double> (params[i]->convertFrom0to1 (snapshot[i])) });
    return values;
}

Snapshot StateManager::defaultsWith (const std::vector<PresetFiles::StoredValue>& values) const
{
    Snapshot snapshot;
    for (auto* parameter : params)
        snapshot.push_back (parameter->getDefaultValue());

    // When one ID appears twice the later entry wins. Unknown IDs and non-finite values are
    // skipped, so those parameters keep their defaults.
    for (const auto& stored : values)
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i]->getParameterID() == stored.id)
                if (const auto normalised = normalisedFor (*params[i], stored.value))
                    snapshot[i] = *normalised;
    return snapshot;
}

juce::ValueTree StateManager::writeSnapshot (const juce::Identifier& type, const Snapshot& snapshot) const
{
    juce::ValueTree node (type);
    for (const auto& stored : storedValues (snapshot))
        node.appendChild (juce::ValueTree (StateIds::paramTag, { { StateIds::idId, stored.id }, { StateIds::valueId, stored.value } }), nullptr);
    return node;
}

Snapshot StateManager::readSnapshot (const juce::ValueTree& node) const
{
    // Starting from the live values means a parameter the node lacks, or one with a non-finite
    // value, keeps its current value rather than its default. An invalid node gives just the live
    // sound.
    auto snapshot = capture();
    if (! node.isValid())
        return snapshot;

    for (size_t i = 0; i < params.size(); ++i)
    {
        // getChildWithProperty returns the first child with a matching id, so a duplicate entry is
        // never read.
        const auto entry = node.getChildWithProperty (StateIds::idId, params[i]->getParameterID());
        if (entry.isValid())
            if (const auto normalised = normalisedFor (*params[i], entry.getProperty (StateIds::valueId)))
                snapshot[i] = *normalised;
    }
    return snapshot;
}

//==============================================================================
void StateManager::beginUserChange()
{
    // The snapshot is taken before the change happens, so it is the sound that undo will return
    // to.
    auto current = capture();
    // A second call with no real move in between adds nothing and leaves the redo stack intact.
    if (! undoStack.empty() && Snapshots::nearlyEqual (undoStack.back(), current, sameSoundTolerance))
        return;

    undoStack.push_back (std::move (current));
    if (undoStack.size() > undoLimit)
        undoStack.erase (undoStack.begin());
    // Any new change ends the redo path.
    redoStack.clear();
    sendChangeMessage();
}

void StateManager::undo()
{
    stepThroughHistory (undoStack, redoStack);
}

// Redo pushes onto the undo stack without the 100-entry trim: a redo can only bring back
// entries that an undo took off.
void StateManager::redo()
{
    stepThroughHistory (redoStack, undoStack);
}

void StateManager::stepThroughHistory (std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    // An empty stack leaves both the sound and the other stack unchanged.
    if (from.empty())
        return;

    // The live sound is pushed first so that the opposite step can return to it. target is a copy
    // because pop_back would destroy the element a reference points at.
    to.push_back (capture());
    const auto target = from.back();
    from.pop_back();
    // No undo entry is made here, because beginUserChange is not called; apply raises applying and
    // sends the change message.
    apply (target);
}

//==============================================================================
juce::ValueTree StateManager::uiNode() const
{
    return parameterState.state.getChildWithName (StateIds::uiId);
}

juce::ValueTree StateManager::uiNodeForWriting()
{
    // Passes no UndoManager, so bookkeeping writes never enter any undo history of the tree.
    return parameterState.state.getOrCreateChildWithName (StateIds::uiId, nullptr);
}

void StateManager::replaceChild (const juce::ValueTree& node)
{
    auto ui = uiNodeForWriting();
    // Removing the first child of the same type before appending keeps at most one PresetRef and
    // one node per slot in the UI node. Removing an invalid tree does nothing.
    ui.removeChild (ui.getChildWithName (node.getType()), nullptr);
    ui.appendChild (node, nullptr);
}

juce::String StateManager::getPresetName() const
{
    // With no UI node or no stored name, this falls back to the first factory preset's name and
    // creates nothing.
    return uiNode().getProperty (StateIds::presetNameId, factoryPresets().front().name).toString();
}

bool StateManager::isUserPreset() const
{
    return static_cast<bool> (uiNode().getProperty (StateIds::presetFileId, false));
}

int StateManager::getActiveSlot() const
{
    // 0 is slot A and 1 is slot B, matching slotNodeType.
    return static_cast<int> (uiNode().getProperty (StateIds::slotId, 0));
}

bool StateManager::isAdvancedOpen() const
{
    return static_cast<bool> (uiNode().getProperty (StateIds::advancedId, false));
}

void StateManager::setAdvancedOpen (bool open)
{
    uiNodeForWriting().setProperty (StateIds::advancedId, open, nullptr);
    sendChangeMessage();
}

void StateManager::setPresetReference (const juce::String& name, const Snapshot& snapshot)
{
    uiNodeForWriting().setProperty (StateIds::presetNameId, name, nullptr);
    // The name and its reference change together; isPresetModified compares the live sound against
    // this reference.
    replaceChild (writeSnapshot (StateIds::presetRefId, snapshot));
    sendChangeMessage();
}

bool StateManager::isPresetModified() const
{
    const auto reference = uiNode().getChildWithName (StateIds::presetRefId);
    // With no reference there is nothing to differ from, so the sound counts as unmodified.
    if (! reference.isValid())
        return false;
    // readSnapshot fills in live values for parameters the reference does not name, so only
    // parameters it does name can mark the preset as modified.
    return ! Snapshots::nearlyEqual (readSnapshot (reference), capture(), sameSoundTolerance);
}

//==============================================================================
void StateManager::restore (const juce::ValueTree& state)
{
    // The history is cleared after the swap, since its snapshots describe the sound from before
    // the restore.
    parameterState.replaceState (state);
    undoStack.clear();
    redoStack.clear();

    // A chunk without preset bookkeeping (an older project, another tool) opens as an
    // unmodified "Default".
    if (! uiNodeForWriting().hasProperty (StateIds::presetNameId))
        setPresetReference (factoryPresets().front().name, capture());
    // Sent even when setPresetReference has just sent one.
    sendChangeMessage();
}
