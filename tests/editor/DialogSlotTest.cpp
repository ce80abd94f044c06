#include "editor/menus/DialogSlot.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

// The slot's rules with plain components as dialogs: modal state, completions and deletion
// work the same for any component, and these need no display.
namespace
{
using Slot = BasicDialogSlot<juce::Component>;

struct Completions
{
    std::vector<juce::String> heard; // "<dialog name> <result>"

    Slot::Completion forDialog (Slot& slot)
    {
        return [this, &slot] (int result, juce::Component& window) {
            EXPECT_EQ (slot.current(), &window) << "the window is alive and current while its completion runs";
            heard.push_back (window.getName() + " " + juce::String (result));
        };
    }
};

std::unique_ptr<juce::Component> dialogNamed (const juce::String& name)
{
    return std::make_unique<juce::Component> (name);
}
} // namespace

TEST (DialogSlot, CompletionSeesTheWindowWhichIsDeletedAfterwards)
{
    juce::LookAndFeel_V4 lookAndFeel;
    Slot slot (lookAndFeel);
    Completions completions;

    slot.show (dialogNamed ("one"), completions.forDialog (slot));
    auto* window = slot.current();
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (&window->getLookAndFeel(), &lookAndFeel);
    juce::Component::SafePointer<juce::Component> watch (window);

    window->exitModalState (7);
    deliverPendingMessages();
    EXPECT_EQ (completions.heard, std::vector<juce::String> { "one 7" });
    EXPECT_EQ (watch, nullptr);
    EXPECT_EQ (slot.current(), nullptr);
}

TEST (DialogSlot, AReplacedDialogNeverReceivesItsCompletion)
{
    juce::LookAndFeel_V4 lookAndFeel;
    Slot slot (lookAndFeel);
    Completions completions;

    // Many in a row, so that new windows land where replaced ones lived (which a check by
    // address would take for the replaced window).
    std::vector<juce::Component::SafePointer<juce::Component>> replaced;
    for (int i = 0; i < 50; ++i)
    {
        slot.show (dialogNamed ("old " + juce::String (i)), completions.forDialog (slot));
        replaced.emplace_back (slot.current());
        if (i % 2 == 0)
            deliverPendingMessages();
    }
    slot.show (dialogNamed ("new"), completions.forDialog (slot));
    deliverPendingMessages();
    for (const auto& window : replaced)
        EXPECT_EQ (window, nullptr) << "a replaced dialog is deleted at once";
    EXPECT_TRUE (completions.heard.empty());
    ASSERT_NE (slot.current(), nullptr);
    EXPECT_TRUE (slot.current()->isCurrentlyModal());

    slot.current()->exitModalState (1);
    deliverPendingMessages();
    EXPECT_EQ (completions.heard, std::vector<juce::String> { "new 1" });
}

// A completion that opens the next dialog: the first one's deferred deletion must leave the
// new one alone.
TEST (DialogSlot, ADialogOpenedFromACompletionStays)
{
    juce::LookAndFeel_V4 lookAndFeel;
    Slot slot (lookAndFeel);
    Completions completions;

    slot.show (dialogNamed ("first"), [&] (int result, juce::Component& window) {
        completions.heard.push_back (window.getName() + " " + juce::String (result));
        slot.show (dialogNamed ("second"), completions.forDialog (slot));
    });
    slot.current()->exitModalState (1);
    deliverPendingMessages();
    ASSERT_NE (slot.current(), nullptr);
    EXPECT_EQ (slot.current()->getName(), "second");
    EXPECT_TRUE (slot.current()->isCurrentlyModal());

    slot.current()->exitModalState (0);
    deliverPendingMessages();
    EXPECT_EQ (completions.heard, (std::vector<juce::String> { "first 1", "second 0" }));
    EXPECT_EQ (slot.current(), nullptr);
}

TEST (DialogSlot, AnOwnerThatGoesWithADialogOpenHearsNothing)
{
    juce::LookAndFeel_V4 lookAndFeel;
    Completions completions;

    // Gone while the dialog is open.
    auto slot = std::make_unique<Slot> (lookAndFeel);
    slot->show (dialogNamed ("open"), completions.forDialog (*slot));
    juce::Component::SafePointer<juce::Component> watch (slot->current());
    slot.reset();
    EXPECT_EQ (watch, nullptr) << "the owner takes its dialog with it";
    deliverPendingMessages();

    // Gone between the completion and the deferred deletion.
    slot = std::make_unique<Slot> (lookAndFeel);
    slot->show (dialogNamed ("closing"), [&] (int, juce::Component&) { slot.reset(); });
    slot->current()->exitModalState (1);
    deliverPendingMessages();
    EXPECT_EQ (slot, nullptr);
    EXPECT_TRUE (completions.heard.empty());
}
