/*
 * Checks the snapshot tool from outside and its parts from inside. The tool tests start the built
 * executable in scratch folders and compare exit status, messages and the PNGs it writes with
 * sizes and pixels taken from a fresh NadrelProcessor's editor or widgets. The gallery test calls
 * takeSnapshot directly and uses WidgetSheet's layout to find each control in the gallery, then
 * compares it pixel for pixel with that control's own picture. The playback tests drive a
 * processor through DemoPlayback while ReadingsProbe records what each frame reads, checking frame
 * times, repeatability and ducking.
 */
#include "DemoPlayback.h"
#include "Snapshot.h"
#include "WidgetSheet.h"
#include "WidgetTable.h"
#include "editor/Tickable.h"
#include "editor/look/Tokens.h"
#include "engine/PluginProcessor.h"
#include "engine/Readings.h"
#include "state/StateIds.h"
#include "support/AudioFiles.h"
#include "support/ScopedHome.h"
#include "support/ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace
{
namespace C = Tokens::Colour;

// Runs the built tool as a user would, in the test's home.
ToolRun runSnapshot (juce::StringArray args)
{
    // runTool takes the whole command line with the program as its first element, as the
    // env-prefixed line in the display test shows, so the executable is put in front of the
    // arguments.
    args.insert (0, NADREL_SNAPSHOT_EXECUTABLE);
    return runTool (args);
}

juce::Image loadPng (const juce::File& file)
{
    // Converting to ARGB puts every loaded picture in one pixel format, so getPixelAt can be
    // compared directly with the colour tokens.
    return juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::ARGB);
}

// The editor a host opens on a fresh instance, at the design size (no stored scale).
juce::Rectangle<int> designBounds (bool advanced)
{
    // A fresh home means no stored scale reaches the editor, so its bounds are the design size
    // that the tool's pictures are multiplied by.
    ScopedHome home;
    NadrelProcessor processor;
    // The advanced flag goes into the ui child of the state before the editor exists, so the
    // editor is created in its advanced layout.
    if (advanced)
        processor.parameters.state.getOrCreateChildWithName (StateIds::uiId, nullptr).setProperty (StateIds::advancedId, true, nullptr);
    // The editor is declared after the processor, so it is destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    return editor->getLocalBounds();
}
} // namespace

// Every case must fail before anything is written; the checks after the loop prove that no PNG and
// no folder were left behind.
TEST (SnapshotTool, BadCommandLinesExitWithTwoAndAnUnwritablePngWithOne)
{
    ScratchFolder dir;
    const auto out = (dir / "out.png").getFullPathName();
    struct Case
    {
        juce::StringArray args;
        int status;
    };
    // Usage errors exit with 2. Only the path inside a folder that does not exist gets 1, because
    // its command line is valid and the failure comes at writing time.
    const std::vector<Case> cases {
        { {}, 2 },                                            // no output
        { { out, (dir / "b.png").getFullPathName() }, 2 },    // two outputs
        { { (dir / "out.jpg").getFullPathName() }, 2 },       // not a PNG
        { { out, "--frobnicate" }, 2 },                       //
        { { out, "--scale" }, 2 },                            // missing value
        { { out, "--scale", "1.3" }, 2 },                     // not an offered size
        { { out, "--scale", "150%" }, 2 },                    //
        { { out, "--play", "-1" }, 2 },                       //
        { { out, "--play", "soon" }, 2 },                     //
        { { out, "--widget", "volumeKnob" }, 2 },             // no such control
        { { out, "--set", "depth" }, 2 },                     // no '='
        { { out, "--set", "loudness=3" }, 2 },                // no such parameter
        { { out, "--set", "depth=deep" }, 2 },                // not a value of it
        { { out, "--widget", "autoGainChip", "--set", "reverbType=Cave" }, 2 },
        { { (dir / "missing/out.png").getFullPathName() }, 1 }, // cannot be written
    };
    for (const auto& c : cases)
    {
        const auto run = runSnapshot (c.args);
        EXPECT_EQ (run.status, c.status) << c.args.joinIntoString (" ") << "\n" << run.output;
        // Every failure message, whatever its cause, starts with the tool's name.
        EXPECT_TRUE (run.output.startsWith ("nadrel-snapshot: ")) << run.output;
    }
    EXPECT_FALSE ((dir / "out.png").exists());
    // An empty folder also shows that the tool did not create the missing folder while trying to
    // write into it.
    EXPECT_EQ (dir.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // Help is the one call here that exits with 0, and its text must list the widget option.
    const auto help = runSnapshot ({ "--help" });
    EXPECT_EQ (help.status, 0);
    EXPECT_TRUE (help.output.contains ("--widget NAME")) << help.output;
}

TEST (SnapshotTool, EditorPictureHasTheWindowSizeAtEveryScale)
{
    ScratchFolder dir;
    struct Case
    {
        const char* scale;
        double factor;
        bool advanced;
    };
    // Each scale offered is checked once in the normal layout, and 1.5 is checked again in the
    // advanced one.
    for (const auto& c : { Case { "0.75", 0.75, false }, Case { "1", 1.0, false }, Case { "1.25", 1.25, false },
                           Case { "1.5", 1.5, false }, Case { "2", 2.0, false }, Case { "1.5", 1.5, true } })
    {
        // Every case writes to the same path, so each run overwrites the picture from the previous
        // one.
        const auto out = dir / "editor.png";
        juce::StringArray args { out.getFullPathName(), "--scale", c.scale };
        if (c.advanced)
            args.add ("--advanced");
        const auto run = runSnapshot (args);
        ASSERT_EQ (run.status, 0) << run.output;

        const auto design = designBounds (c.advanced);
        const auto image = loadPng (out);
        // Fractional sizes are rounded: a design width of 601 at 0.75 gives 450.75, so 451 pixels
        // are expected.
        EXPECT_EQ (image.getWidth(), juce::roundToInt (design.getWidth() * c.factor)) << c.scale;
        EXPECT_EQ (image.getHeight(), juce::roundToInt (design.getHeight() * c.factor)) << c.scale << (c.advanced ? " advanced" : "");
    }
}

// The stored settings ask for scale 2.0 while the run asks for 0.75, so the width check shows that
// the tool did not read them. The unchanged text and file count show that it did not write them.
TEST (SnapshotTool, LeavesTheUsersSettingsAloneAndIgnoresThem)
{
    ScopedHome home; // the tool inherits this HOME, as it would inherit the user's
    const auto settings = home.settingsFile();
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    const juce::String stored = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"scale\" val=\"2.0\"/>\n</PROPERTIES>\n";
    ASSERT_TRUE (settings.replaceWithText (stored, false, false, "\n"));
    // Counting every file and folder under the home, recursively, catches any new file the tool
    // might create anywhere there.
    const auto filesBefore = home.home.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size();

    ScratchFolder dir;
    const auto out = dir / "editor.png";
    const auto run = runSnapshot ({ out.getFullPathName(), "--scale", "0.75" });
    ASSERT_EQ (run.status, 0) << run.output;

    EXPECT_EQ (settings.loadFileAsString(), stored);
    EXPECT_EQ (home.home.folder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), filesBefore);
    const auto design = designBounds (false);
    EXPECT_EQ (loadPng (out).getWidth(), juce::roundToInt (design.getWidth() * 0.75));
}

TEST (SnapshotTool, WidgetDrawsTheNamedControlInItsStateOnAPanel)
{
    ScratchFolder dir;
    const auto off = dir / "off.png", on = dir / "on.png";
    ASSERT_EQ (runSnapshot ({ off.getFullPathName(), "--widget", "autoGainChip", "--scale", "2" }).status, 0);
    ASSERT_EQ (runSnapshot ({ on.getFullPathName(), "--widget", "autoGainChip", "--scale", "2", "--set", "autoGain=on" }).status, 0);

    // the chip as the editor sizes it, with the panel's margin around it, at twice the size
    ScopedHome home;
    NadrelProcessor processor;
    const auto chip = WidgetTable::find ("autoGainChip")->make (processor);
    const auto offImage = loadPng (off), onImage = loadPng (on);
    // The picture is the chip plus panelMargin on each side, all doubled by the scale.
    ASSERT_EQ (offImage.getWidth(), 2 * (chip->getWidth() + 2 * WidgetSheet::panelMargin));
    ASSERT_EQ (offImage.getHeight(), 2 * (chip->getHeight() + 2 * WidgetSheet::panelMargin));

    // This point is the middle of the chip's top edge in scaled pixels. For example, a chip 80
    // wide with a margin of 10 gives x = 2 × (10 + 40) = 100 and y = 20. Two pixels above it lies
    // the panel margin.
    const auto outlineX = 2 * (WidgetSheet::panelMargin + chip->getWidth() / 2), outlineY = 2 * WidgetSheet::panelMargin;
    // Only the autoGain setting differs between the two runs, so the outline colour at this point
    // is what shows the control's state.
    EXPECT_EQ (offImage.getPixelAt (outlineX, outlineY), C::lineStrong);
    EXPECT_EQ (onImage.getPixelAt (outlineX, outlineY), C::cyan);
    EXPECT_EQ (offImage.getPixelAt (outlineX, outlineY - 2), C::bgPanel);
}

TEST (SnapshotGallery, ShowsEveryControlWithItsNameExactlyAsOnItsOwnPanel)
{
    ScopedHome home;
    for (const auto scale : { 1.0, 1.25 })
    {
        SnapshotOptions options;
        options.scale = scale;
        options.widget = WidgetTable::galleryName;
        // takeSnapshot runs in this process, so the picture comes back in memory together with the
        // exit code and the error text.
        const auto gallery = takeSnapshot (options);
        ASSERT_EQ (gallery.exitCode, 0) << gallery.error;

        // where the gallery puts each control, from the controls' own sizes
        std::vector<DrawnControl> sized;
        {
            // Only each control's bounds are kept from this block. The controls and the processor
            // are gone before any picture is taken.
            NadrelProcessor processor;
            for (const auto& row : WidgetTable::rows())
                sized.push_back ({ row.name, {}, row.make (processor)->getLocalBounds() });
        }
        // The layout is computed from the sizes in row order, so controls[i] and captions[i]
        // belong to sized[i].
        const auto layout = WidgetSheet::galleryLayout (sized);
        ASSERT_EQ (gallery.image.getWidth(), juce::roundToInt (layout.sheet.getWidth() * scale));

        for (size_t i = 0; i < sized.size(); ++i)
        {
            options.widget = sized[i].name;
            const auto own = takeSnapshot (options);
            ASSERT_EQ (own.exitCode, 0) << own.error;
            // In its own picture a control sits panelMargin in from the corner. toPixels maps that
            // offset, and the gallery position, to scaled pixel coordinates.
            const auto ownAt = WidgetSheet::toPixels ({ WidgetSheet::panelMargin, WidgetSheet::panelMargin }, scale);
            const auto galleryAt = WidgetSheet::toPixels (layout.controls[i].getPosition(), scale);
            const auto w = juce::roundToInt (sized[i].bounds.getWidth() * scale), h = juce::roundToInt (sized[i].bounds.getHeight() * scale);

            int differing = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    differing += gallery.image.getPixelAt (galleryAt.x + x, galleryAt.y + y) != own.image.getPixelAt (ownAt.x + x, ownAt.y + y);
            EXPECT_EQ (differing, 0) << sized[i].name << " at scale " << scale;

            // its name is written under it, inside the sheet and clear of every control
            const auto caption = layout.captions[i];
            EXPECT_TRUE (layout.sheet.contains (caption) && layout.sheet.contains (layout.controls[i]));
            // The control's own rectangle is among those checked, so a caption may not overlap its
            // own control either.
            for (const auto& other : layout.controls)
                EXPECT_FALSE (other.intersects (caption)) << sized[i].name;
            int textPixels = 0;
            // The caption rectangle is scaled to pixels, and any pixel in it that is not panel
            // background counts as text. More than 20 such pixels means a name was actually drawn.
            const auto captionPixels = caption.toFloat() * static_cast<float> (scale);
            for (int y = juce::roundToInt (captionPixels.getY()); y < juce::roundToInt (captionPixels.getBottom()); ++y)
                for (int x = juce::roundToInt (captionPixels.getX()); x < juce::roundToInt (captionPixels.getRight()); ++x)
                    textPixels += gallery.image.getPixelAt (x, y) != C::bgPanel;
            EXPECT_GT (textPixels, 20) << sized[i].name;
        }
    }
}

namespace
{
// Stands in for an editor that refreshes from the readings: records what every frame sees.
class ReadingsProbe : public juce::Component, public Tickable
{
public:
    // The probe holds a reference to the processor, so the processor must outlive it, as it does
    // in playFrames.
    explicit ReadingsProbe (NadrelProcessor& p) : processor (p) {}

    struct Frame
    {
        double now;
        float duck, input;
        bool sidechainActive;
        // Floats are compared exactly, because two runs must produce identical readings rather
        // than close ones.
        bool operator== (const Frame& o) const { return now == o.now && duck == o.duck && input == o.input && sidechainActive == o.sidechainActive; }
    };

    // Playback drives the ticks, so there is no clock of its own to stop.
    void stopOwnClock() override {}
    void tick (double now) override
    {
        // Each tick stores its time together with duckPeak and inputPeak, both read through
        // Readings::take with 0 as its second argument, and the current sidechainActive flag.
        frames.push_back ({ now, Readings::take (processor.duckPeak, 0.0f), Readings::take (processor.inputPeak, 0.0f),
                            processor.sidechainActive.load() });
    }

    NadrelProcessor& processor;
    std::vector<Frame> frames;
};

// Each call builds a new processor, so runs share no state. The sidechain bus is either stereo or
// disabled, between a stereo main input and a stereo output.
std::vector<ReadingsProbe::Frame> playFrames (const DemoPlayback& playback, double seconds, bool sidechain)
{
    NadrelProcessor processor;
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (juce::AudioChannelSet::stereo());
    buses.inputBuses.add (sidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled());
    buses.outputBuses.add (juce::AudioChannelSet::stereo());
    EXPECT_TRUE (processor.setBusesLayout (buses));

    ReadingsProbe probe (processor);
    // The playback calls this lambda once per frame with that frame's audio time, and the probe
    // records it.
    EXPECT_TRUE (playback.play (processor, seconds, [&probe] (double now) { probe.tick (now); }));
    return probe.frames;
}
} // namespace

TEST (SnapshotPlayback, FramesComeOnAudioTimeAndEveryRunSeesTheSameReadings)
{
    ScopedHome home;
    const DemoPlayback playback;
    const auto seconds = 5.0;
    const auto first = playFrames (playback, seconds, true);
    const auto second = playFrames (playback, seconds, true);

    ASSERT_EQ (first.size(), 313u); // 0, 16 ms, ... 4.992 s
    for (size_t k = 0; k < first.size(); ++k)
        ASSERT_EQ (first[k].now, static_cast<double> (k) * DemoPlayback::framePeriod);
    EXPECT_TRUE (first == second);

    // The track steps back while the voice speaks (from 1 s) and the frames see it.
    auto largestDuck = [] (const std::vector<ReadingsProbe::Frame>& frames, double from, double to) {
        float largest = 0.0f;
        for (const auto& f : frames)
            if (f.now >= from && f.now < to)
                largest = std::max (largest, f.duck);
        return largest;
    };
    // Before the voice starts the track stays almost undimmed; between 1.5 s and 4 s it is clearly
    // ducked.
    EXPECT_LT (largestDuck (first, 0.0, 0.9), 0.05f);
    EXPECT_GT (largestDuck (first, 1.5, 4.0), 0.3f);
    EXPECT_TRUE (first.back().sidechainActive);

    // With the sidechain bus disabled, the same playback must produce no ducking and must not
    // report an active sidechain.
    const auto withoutSidechain = playFrames (playback, seconds, false);
    ASSERT_EQ (withoutSidechain.size(), first.size());
    EXPECT_LT (largestDuck (withoutSidechain, 0.0, seconds), 0.05f);
    EXPECT_FALSE (withoutSidechain.back().sidechainActive);
    EXPECT_GT (withoutSidechain.back().input, 0.01f); // the bed plays all the same
}

TEST (SnapshotTool, PlayingGivesTheSamePictureEveryTime)
{
    ScratchFolder dir;
    const auto a = dir / "a.png", b = dir / "b.png";
    ASSERT_EQ (runSnapshot ({ a.getFullPathName(), "--play", "1.5" }).status, 0);
    ASSERT_EQ (runSnapshot ({ b.getFullPathName(), "--play", "1.5" }).status, 0);
    juce::MemoryBlock bytesA, bytesB;
    ASSERT_TRUE (a.loadFileAsData (bytesA) && b.loadFileAsData (bytesB));
    // More than 1000 bytes rules out an empty or near-empty picture being trivially identical.
    EXPECT_GT (bytesA.getSize(), 1000u);
    EXPECT_TRUE (bytesA == bytesB);
}

// Runs under a virtual display (ctest -L display): with a display to talk to, the tool still
// draws exactly what it draws without one, so pictures made on a desktop and in CI agree.
TEST (DisplaySnapshot, SameBytesWithAndWithoutADisplay)
{
    // The test runs only when the display label sets this variable, and then it also requires
    // DISPLAY to be present.
    if (std::getenv ("NADREL_DISPLAY_TESTS") == nullptr)
        GTEST_SKIP() << "needs a display: run through ctest -L display";
    ASSERT_NE (std::getenv ("DISPLAY"), nullptr);

    ScratchFolder dir;
    // Two arguments sets are checked: an editor picture taken during playback at 1.25, and the
    // gallery.
    for (const auto& args : { juce::StringArray { "--scale", "1.25", "--play", "0.5" }, juce::StringArray { "--widget", "gallery" } })
    {
        const auto shown = dir / "display.png", hidden = dir / "headless.png";
        auto withDisplay = args, withoutDisplay = args;
        withDisplay.insert (0, shown.getFullPathName());
        withoutDisplay.insert (0, hidden.getFullPathName());
        ASSERT_EQ (runSnapshot (withDisplay).status, 0);

        // env -u DISPLAY removes DISPLAY from the child's environment only, so the second run has
        // no display to talk to.
        juce::StringArray headless { "/usr/bin/env", "-u", "DISPLAY", NADREL_SNAPSHOT_EXECUTABLE };
        headless.addArray (withoutDisplay);
        const auto run = runTool (headless);
        ASSERT_EQ (run.status, 0) << run.output;

        juce::MemoryBlock a, b;
        ASSERT_TRUE (shown.loadFileAsData (a) && hidden.loadFileAsData (b));
        // The PNG bytes must be identical, not just the same size.
        EXPECT_TRUE (a == b) << args.joinIntoString (" ");
    }
}
