/*
 * Tests the undo history the state manager keeps. A user change pushes the values from before it,
 * but only when they differ from the last pushed entry. The tests also check that the stack keeps
 * at most 100 entries, that a new gesture clears redo, and that undo announces one host gesture
 * per changed parameter. A random walk of edits, undos and redos must only reach states the edits
 * produced. Each test drives the fixture's gesture and set helpers and reads getUndoStack,
 * getRedoStack and capture. Bypass and listen stay outside the 17-value snapshots.
 */
#include "state/StateFixture.h"

#include <functional>
#include <random>
#include <set>

namespace
{
// Counts the gestures a host would see.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begun.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }

    // Parameter indices in the order their gestures began. The undo test compares the whole
    // vector, so an extra or repeated begin also fails.
    std::vector<int> begun;
    int ended = 0;
};
} // namespace

using History = StateFixture;

TEST_F (History, GesturePushesOnlyWhenTheSoundMoved)
{
    ChangeMessages messages (state);

    // The fixture starts on factory preset 0, so this first gesture pushes exactly that snapshot
    // and sends one change message.
    gesture (ParamId::depth, 30.0f);
    ASSERT_EQ (state.getUndoStack().size(), 1u);
    EXPECT_EQ (state.getUndoStack()[0], state.factorySnapshot (0)) << "the values as they were before";
    EXPECT_TRUE (messages.sent());

    // The next gesture pushes the values the last one left; a gesture that changed nothing
    // leaves nothing more to push.
    state.beginUserChange();
    ASSERT_EQ (state.getUndoStack().size(), 2u);
    EXPECT_TRUE (messages.sent());
    // Nothing has moved since the previous push, so this begin adds no entry and sends no message.
    state.beginUserChange();
    EXPECT_EQ (state.getUndoStack().size(), 2u);
    EXPECT_FALSE (messages.sent());

    // Within 1e-4 of the pushed entry still counts as the same sound; beyond it does not.
    // focusLow is continuous, so the small moves are not snapped away.
    auto& focus = parameter (ParamId::focusLow);
    const auto pushed = state.getUndoStack().back()[6]; // focusLow's place in a snapshot
    // 8e-5 away on the normalized scale is inside the 1e-4 tolerance, so the begin below treats it
    // as the same sound.
    focus.setValueNotifyingHost (pushed + 0.00008f);
    ASSERT_NE (focus.getValue(), pushed);
    state.beginUserChange();
    EXPECT_EQ (state.getUndoStack().size(), 2u);
    // 1.2e-4 exceeds the tolerance, so the stack grows from 2 to 3.
    focus.setValueNotifyingHost (pushed + 0.00012f);
    state.beginUserChange();
    EXPECT_EQ (state.getUndoStack().size(), 3u);
    EXPECT_TRUE (messages.sent());
}

TEST_F (History, KeepsTheLastHundredSteps)
{
    // The gestures set depth to 0.5, 1.0, …, 50.5. Each pushes the value before it, which is 101
    // pushes. The 100 cap drops the oldest entry, the Default snapshot.
    for (int i = 1; i <= 101; ++i)
        gesture (ParamId::depth, static_cast<float> (i) * 0.5f);
    ASSERT_EQ (state.getUndoStack().size(), 100u);

    while (! state.getUndoStack().empty())
        state.undo();
    // Undoing all 100 entries stops at depth 0.5, the value after gesture 1, because the entry
    // holding the earlier default was dropped.
    EXPECT_FLOAT_EQ (plain (ParamId::depth), 0.5f) << "the state before the first gesture is gone";
    EXPECT_EQ (state.getRedoStack().size(), 100u);

    while (! state.getRedoStack().empty())
        state.redo();
    // Redoing everything returns to gesture 101's value: 101 × 0.5 = 50.5.
    EXPECT_FLOAT_EQ (plain (ParamId::depth), 50.5f);
}

TEST_F (History, NewGestureDiscardsRedoAndEmptyStacksDoNothing)
{
    ChangeMessages messages (state);
    // Both stacks start empty, so these calls must change nothing and send no message.
    state.undo();
    state.redo();
    EXPECT_FALSE (messages.sent());
    EXPECT_EQ (state.capture(), state.factorySnapshot (0));

    gesture (ParamId::depth, 30.0f);
    gesture (ParamId::carve, 40.0f);
    state.undo();
    // Undo reverts only the last gesture, putting carve back to its default of 0.
    EXPECT_FLOAT_EQ (plain (ParamId::carve), 0.0f);
    ASSERT_EQ (state.getRedoStack().size(), 1u);

    // A gesture after an undo empties redo, so the redo below cannot bring carve's 40 back.
    gesture (ParamId::mix, 50.0f);
    EXPECT_TRUE (state.getRedoStack().empty());
    state.redo();
    EXPECT_FLOAT_EQ (plain (ParamId::carve), 0.0f);
    EXPECT_FLOAT_EQ (plain (ParamId::mix), 50.0f);
}

TEST_F (History, UndoSendsOneGesturePerChangedParameterWhileApplying)
{
    gesture (ParamId::depth, 30.0f);
    gesture (ParamId::reverbType, 2.0f);

    GestureCounter host;
    processor.addListener (&host);
    std::vector<bool> applyingDuringChange;
    struct Watch : juce::AudioProcessorParameter::Listener
    {
        std::function<void()> onChange;
        void parameterValueChanged (int, float) override { onChange(); }
        void parameterGestureChanged (int, bool) override {}
    } watch;
    // Records whether the manager reports applying at each value change of reverbType. The
    // expected single true shows the change lands during the undo's apply phase.
    watch.onChange = [&] { applyingDuringChange.push_back (state.isApplying()); };
    parameter (ParamId::reverbType).addListener (&watch);

    state.undo();
    // Both listeners are stack objects, so they are detached right after the undo.
    parameter (ParamId::reverbType).removeListener (&watch);
    processor.removeListener (&host);

    // Only reverbType differs between the current state and the top entry, so the host sees one
    // begin, for that index, and one end.
    EXPECT_EQ (host.begun, std::vector<int> { ParamLayout::indexOf (ParamId::reverbType) });
    EXPECT_EQ (host.ended, 1);
    EXPECT_EQ (applyingDuringChange, std::vector<bool> { true });
    EXPECT_FALSE (state.isApplying());
}

TEST_F (History, RandomEditingAlwaysLandsOnARealState)
{
    // A fixed seed makes the sequence repeatable, so a failing step can be reproduced.
    std::mt19937 random (20240611);
    const auto ids = snapshotIds();
    // Holds every state reached by user edits, starting with the initial one. Undo and redo may
    // only land on one of these.
    std::set<Snapshot> seen { state.capture() };
    int realMoves = 0;

    for (int step = 0; step < 400; ++step)
    {
        // Values 0 and 1 edit, 2 undoes and 3 redoes, so about half of the steps are edits.
        const auto action = random() % 4;
        if (action < 2)
        {
            // The begin comes before the edits so that undo can return to the state before them.
            state.beginUserChange();
            const auto count = 1 + random() % 3;
            for (unsigned k = 0; k < count; ++k)
            {
                auto& p = parameter (ids[random() % ids.size()]);
                p.setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
            }
            seen.insert (state.capture());
        }
        else
        {
            const auto before = state.capture();
            const bool undoing = action == 2;
            // Taken before the move: when the chosen stack is empty, the move must leave the state
            // unchanged.
            const bool possible = ! (undoing ? state.getUndoStack() : state.getRedoStack()).empty();
            undoing ? state.undo() : state.redo();
            const auto after = state.capture();
            ASSERT_EQ (seen.count (after), 1u) << "step " << step;
            if (possible)
            {
                ++realMoves;
                // The opposite move returns exactly to where this one started.
                undoing ? state.redo() : state.undo();
                ASSERT_EQ (state.capture(), before) << "step " << step;
                // Repeats the move, so the walk continues from the state after it.
                undoing ? state.undo() : state.redo();
            }
            else
            {
                ASSERT_EQ (after, before);
            }
        }
        ASSERT_LE (state.getUndoStack().size(), 100u);
    }
    // Guards against a run made mostly of no-op moves on empty stacks.
    EXPECT_GT (realMoves, 100);
}

TEST_F (History, BypassAndListenStayOutOfUndoSlotsAndPresets)
{
    gesture (ParamId::depth, 30.0f);
    // After the depth gesture, this begin pushes depth 30. Bypass and listen then change between
    // two begins, and the second begin pushes nothing.
    state.beginUserChange();
    set (ParamId::bypass, 1.0f);
    set (ParamId::listen, 1.0f);
    state.beginUserChange();
    EXPECT_EQ (state.getUndoStack().size(), 2u) << "changing them alone is not a step";

    state.undo();
    state.undo();
    // Two undos reach the Default values, where depth is 62. The bypass and listen values set
    // earlier remain.
    EXPECT_FLOAT_EQ (plain (ParamId::depth), 62.0f);
    // Only snapshot values are compared, so bypass at 1 does not mark the preset modified.
    EXPECT_FALSE (state.isPresetModified());

    state.switchSlot (1);
    state.loadPreset (3);
    set (ParamId::bypass, 0.0f);
    state.switchSlot (0);
    // Bypass set to 0 while slot 1 was active survives the switch back, so slots do not carry it.
    EXPECT_FLOAT_EQ (plain (ParamId::bypass), 0.0f);
    set (ParamId::bypass, 1.0f);
    state.copySlot (1, 0);
    state.redo();
    state.undo();
    state.loadPreset (0);

    // None of copySlot, redo, undo or loadPreset touches the bypass or listen values set before
    // them.
    EXPECT_FLOAT_EQ (plain (ParamId::bypass), 1.0f);
    EXPECT_FLOAT_EQ (plain (ParamId::listen), 1.0f);
    for (const auto& entry : state.getUndoStack())
        EXPECT_EQ (entry.size(), 17u);
}
