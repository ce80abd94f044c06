#include "DemoPlayback.h"
#include "editor/Tickable.h"
#include "engine/PluginProcessor.h"
#include "state/Settings.h"
#include "state/StateIds.h"
#include "support/Display.h"
#include "support/MessagePump.h"
#include "support/RepaintRecorder.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <memory>

// A window repaints only what its editor asked for on each frame. Whatever changed without
// asking (a reading, a curve, a label, a control following a parameter) stays stale on the
// screen; whatever is drawn differently when painted in parts shows as seams. So the window
// painted frame after frame, only where asked, must end up exactly as the editor painted whole.
//
// The editor is on a display (ctest runs this under Xvfb; skipped without one): only a
// component that is showing asks for its old and new areas to be repainted when it moves, as
// the header's buttons do when the bypass label grows.

namespace
{
struct Case
{
    double scale;
    bool advanced;
};

class EditorRepaint : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (! displayForWindows())
            GTEST_SKIP() << "needs a display";
    }
};

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Point<int>& first)
{
    int differing = 0;
    const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly), pb (b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y) && differing++ == 0)
                first = { x, y };
    return differing;
}
} // namespace

TEST_P (EditorRepaint, PaintingWhatEachFrameAsksForGivesTheWholePicture)
{
    ScopedHome home;
    NadrelProcessor processor;
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (layout));
    processor.stateManager.getSettings().setValue (Settings::scaleKey, GetParam().scale);
    if (GetParam().advanced)
        processor.parameters.state.getOrCreateChildWithName (StateIds::uiId, nullptr).setProperty (StateIds::advancedId, true, nullptr);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* tickable = dynamic_cast<Tickable*> (editor.get());
    ASSERT_NE (tickable, nullptr);
    tickable->stopOwnClock();
    // The pointer goes to the screen's far corner, away from the window: a tooltip that shows
    // wherever the last test left the pointer is not what this test is about.
    juce::Desktop::setMousePosition (juce::Desktop::getInstance().getDisplays().getTotalBounds (false).getBottomRight() - juce::Point<int> (1, 1));
    editor->addToDesktop (0);
    editor->setVisible (true);
    const auto bounds = editor->getLocalBounds();
    auto* recorder = new RepaintRecorder (bounds);
    editor->setCachedComponentImage (recorder);

    juce::Image window (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    paintAreas (*editor, window, juce::RectangleList<int> (bounds));

    // The voice comes and goes; halfway through, the host bypasses the plug-in and turns the
    // depth down, and the controls follow once the message loop has delivered the change.
    auto* bypass = processor.parameters.getParameter ("bypass");
    auto* depth = processor.parameters.getParameter ("depth");
    int frames = 0;
    const DemoPlayback playback;
    ASSERT_TRUE (playback.play (processor, 6.0, [&] (double now) {
        if (++frames == 190)
        {
            bypass->setValueNotifyingHost (1.0f);
            depth->setValueNotifyingHost (0.2f);
        }
        deliverPendingMessages();
        tickable->tick (now);
        paintAreas (*editor, window, recorder->take());
    }));

    // A knob ends the flash of a change it did not make from a timer of its own (every 250 ms of
    // the wall clock): let it come round once more, as it does in a host.
    const auto flashesEnded = juce::Time::getMillisecondCounterHiRes() + 400.0;
    while (juce::Time::getMillisecondCounterHiRes() < flashesEnded)
    {
        deliverPendingMessages();
        juce::Thread::sleep (5);
    }
    paintAreas (*editor, window, recorder->take());

    juce::Image whole (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
    paintAreas (*editor, whole, juce::RectangleList<int> (bounds));
    juce::Point<int> first;
    EXPECT_EQ (differingPixels (window, whole, first), 0) << "first at " << first.toString();
    EXPECT_GT (frames, 300);

    editor.reset();
}

INSTANTIATE_TEST_SUITE_P (Display, EditorRepaint, ::testing::Values (Case { 1.0, false }, Case { 2.0, true }, Case { 0.75, true }),
                          [] (const auto& test) {
                              return "Scale" + std::to_string (juce::roundToInt (test.param.scale * 100.0)) + (test.param.advanced ? "Advanced" : "");
                          });
