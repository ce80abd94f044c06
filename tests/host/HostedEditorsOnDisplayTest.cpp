#include "HostMessageLoop.h"
#include "HostedEditorWindow.h"
#include "HostedPluginTest.h"
#include "PlayingThread.h"
#include "support/Display.h"

#include <memory>

// The plug-in's editor in a host's window on a display, while the host's audio thread plays a
// track with a voice on the sidechain in real time, so the readings the editor shows rise and
// fall all the time. The test's thread is the host's message thread: it runs the host's message loop,
// which also delivers the plug-in's timer callbacks (a VST3 plug-in's through the run loop the
// host lends it, an LV2 UI's from the host's idle calls). These tests need a display (ctest
// runs them under Xvfb) and are skipped without one.

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// The editor is opened and closed a hundred times, and closed amid its frames 24 times (16
// phases of its cycle, one to three host timer turns). A window costs several times as much
// under the sanitizers, so there fewer: still after each number of frames twice, and at each
// phase once.
#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define NADREL_HOST_TESTS_SANITIZED 1
 #endif
#endif
#if NADREL_HOST_TESTS_SANITIZED
constexpr int openAndCloseRounds = 14;
constexpr int closedAmidFramesRounds = 16;
#else
constexpr int openAndCloseRounds = 100;
constexpr int closedAmidFramesRounds = 24;
#endif

// How long a window may take to show or refresh before it counts as stuck: the first picture
// under ThreadSanitizer on a busy two-core machine has taken longer than 10 s.
constexpr double patienceSeconds = 30.0;

// The editor's window at the stored scale (the host's home folder is new: 100 %).
const juce::Rectangle<int> editorBounds { 0, 0, 720, 452 };

// Nadrel's panel colour (Tokens::Colour::bgPanel; the host tests see only the bundles).
const juce::Colour panelColour { 0xff0e1013 };

// Whether the picture is the editor's: much of it is Nadrel's panel colour, where a host's
// window starts black.
bool showsTheEditor (const WindowPicture& picture)
{
    return picture.isValid() && picture.count (panelColour) > picture.width * picture.height / 5;
}

// Whether the window shows the editor refreshing from the readings, frame after frame.
bool showsMovingPicture (const HostedEditorWindow& window, double timeoutSeconds)
{
    const auto first = window.picture();
    if (! showsTheEditor (first))
        return false;
    return HostMessageLoop::runUntil ([&] {
        const auto now = window.picture();
        return showsTheEditor (now) && now.differences (first) > 50;
    }, timeoutSeconds);
}

// A host timer that closes the window from inside the message loop's timer callbacks, while
// the plug-in's own frames are being delivered in the same turns of the loop.
class ClosingTimer : public juce::Timer
{
public:
    ClosingTimer (std::unique_ptr<HostedEditorWindow>& windowIn, int callbacksBeforeClosing)
        : window (windowIn), remaining (callbacksBeforeClosing)
    {
    }

    void timerCallback() override
    {
        if (--remaining > 0)
            return;
        stopTimer();
        window.reset();
    }

private:
    std::unique_ptr<HostedEditorWindow>& window;
    int remaining;
};

bool waitForTheEditorPicture (HostedEditorWindow& window)
{
    for (int attempt = 0; attempt < juce::roundToInt (patienceSeconds / 0.25); ++attempt)
    {
        if (HostMessageLoop::runUntil ([&] { return showsTheEditor (window.picture()); }, 0.25))
            return true;
        window.unclipEmbeddedWindows();
    }
    return false;
}
} // namespace

class HostedEditorsOnDisplay : public HostedPluginTest
{
protected:
    void SetUp() override
    {
        if (! displayForWindows())
            GTEST_SKIP() << "needs a display";
        HostedPluginTest::SetUp();
    }

    void TearDown() override
    {
        // What the closed windows left in the loop is delivered before the instances go.
        HostMessageLoop::runFor (0.05);
    }

    // A window with the editor in it, drawn at its size.
    //
    // JUCE 7.0.5's LV2 host now and then misses the first size of the plug-in's window (the X
    // server reports it before the host listens for it) and leaves the window that holds the
    // UI one pixel wide: the UI is there and draws, clipped away. The test host then gives that
    // window the size of what it holds, as the LV2 host would have (the VST3 host never needs it).
    //
    // JUCE 7.0.5's XEmbedComponent (the frame a JUCE host gives a VST3 view or an LV2 UI)
    // answers each ConfigureNotify of the plug-in's window with a message that holds a plain
    // pointer to itself; a host window closed before that message arrives crashes the host,
    // not the plug-in. So once the editor is drawn the test host lets the display and its
    // loop settle, and from then on the window's size never changes until it closes.
    std::unique_ptr<HostedEditorWindow> open (juce::AudioPluginInstance& instance, juce::Point<int> position = { 40, 40 })
    {
        auto window = std::make_unique<HostedEditorWindow> (instance, position);
        EXPECT_TRUE (window->hasEditor());
        // The VST3 view and the LV2 UI take their size once shown: the editor's own.
        EXPECT_TRUE (HostMessageLoop::runUntil ([&] { return window->getLocalBounds() == editorBounds; }, patienceSeconds))
            << "the window is " << window->getLocalBounds().toString() << ", not the editor's size";
        EXPECT_TRUE (waitForTheEditorPicture (*window)) << "the window never shows the editor";
        HostMessageLoop::settle();
        return window;
    }
};

TEST_P (HostedEditorsOnDisplay, OpenedAndClosedOverAndOverWhileTheAudioThreadPlays)
{
    ASSERT_TRUE (prepare (rate, block));
    PlayingThread audio (*plugin, rate, block, PlayingThread::Pace::realTime);

    int round = 0;
    for (; round < openAndCloseRounds && ! HasFailure(); ++round)
    {
        auto window = open (*plugin);
        // None to six more of the editor's frames, a different number each time.
        HostMessageLoop::runFor (0.016 * (round % 7));
        window.reset();
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }
    EXPECT_EQ (round, openAndCloseRounds) << "stopped after round " << round;

    audio.waitForBlocks (4);
    audio.stop();
    expectCleanOutput (audio.faults());
    EXPECT_GT (audio.blocksPlayed(), 100);
    plugin->releaseResources();
}

TEST_P (HostedEditorsOnDisplay, TwoInstancesShowTheirEditorsAtOnceWhileTheirAudioThreadsPlay)
{
    ASSERT_TRUE (prepare (rate, block));
    auto second = load();
    ASSERT_NE (second, nullptr) << loadError;
    ASSERT_TRUE (HostedAudio::prepare (*second, rate, block));

    PlayingThread firstAudio (*plugin, rate, block, PlayingThread::Pace::realTime);
    PlayingThread secondAudio (*second, rate, block, PlayingThread::Pace::realTime);
    auto firstWindow = open (*plugin, { 20, 20 });
    auto secondWindow = open (*second, { 760, 520 });

    EXPECT_TRUE (showsMovingPicture (*firstWindow, patienceSeconds)) << "the first instance's editor does not refresh";
    EXPECT_TRUE (showsMovingPicture (*secondWindow, patienceSeconds)) << "the second instance's editor does not refresh";

    // The editor left open keeps refreshing when the other one closes.
    firstWindow.reset();
    EXPECT_TRUE (showsMovingPicture (*secondWindow, patienceSeconds)) << "the editor left open stops refreshing";
    secondWindow.reset();

    for (auto* audio : { &firstAudio, &secondAudio })
    {
        audio->waitForBlocks (4);
        audio->stop();
        expectCleanOutput (audio->faults());
    }
    second->releaseResources();
    plugin->releaseResources();
}

// The host closes the window from a timer of its own while the editor's frames come in: the
// editor goes at every point of its 16 ms cycle, its timer due or its callback on the way,
// while the audio thread keeps raising the readings the next frame would take.
TEST_P (HostedEditorsOnDisplay, ClosedAmidItsFramesWhileTheAudioThreadRaisesTheReadings)
{
    ASSERT_TRUE (prepare (rate, block));
    PlayingThread audio (*plugin, rate, block, PlayingThread::Pace::realTime);

    for (int i = 0; i < closedAmidFramesRounds && ! HasFailure(); ++i)
    {
        auto window = open (*plugin);
        ASSERT_TRUE (showsMovingPicture (*window, patienceSeconds)) << "the editor does not refresh";

        // A phase of 0 to 15 ms against the editor's clock, then one to three host timer turns.
        HostMessageLoop::runFor (0.001 * (i % 16));
        ClosingTimer closing (window, 1 + i % 3);
        closing.startTimer (16);
        ASSERT_TRUE (HostMessageLoop::runUntil ([&] { return window == nullptr; }, 5.0));
        // What was already on its way to the editor arrives now.
        HostMessageLoop::runFor (0.04);
        EXPECT_EQ (plugin->getActiveEditor(), nullptr);
    }

    audio.waitForBlocks (4);
    audio.stop();
    expectCleanOutput (audio.faults());
    plugin->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedEditorsOnDisplay, allBundleFormats, BundleFormatName());
