#include "ComponentImage.h"
#include "PngFile.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTexts.h"
#include "editor/PluginEditor.h"
#include "editor/look/NadrelLookAndFeel.h"
#include "editor/look/Tokens.h"
#include "editor/menus/CharacterMenu.h"
#include "editor/menus/MainMenu.h"
#include "editor/menus/PresetMenu.h"
#include "editor/widgets/DropdownBox.h"
#include "editor/widgets/Knob.h"
#include "editor/widgets/TextLink.h"
#include "engine/Parameters.h"
#include "engine/PluginProcessor.h"
#include "state/PresetFiles.h"
#include "state/Settings.h"
#include "support/BackgroundApp.h"
#include "support/Display.h"
#include "support/DisplayUser.h"
#include "support/ImageMatch.h"
#include "support/ScopedEnvironment.h"
#include "support/ScopedHome.h"
#include "support/ToolRun.h"
#include "support/UiEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <optional>

// The Standalone app on a display, driven as a user drives it: the pointer and keyboard go
// through the X server (xdotool), and what the window shows is read back from the screen and
// compared with nadrel-snapshot's picture of the same state. Each test runs on an Xvfb display
// of its own (ctest's label "display"). Screenshots of every menu and dialog, and of any
// mismatch, stay in the build folder's tests/display/screenshots.
namespace
{
using DisplayUser::Window;
namespace C = Tokens::Colour;

const juce::File screenshots { NADREL_SCREENSHOT_FOLDER };

// Anything the app is asked to show may take seconds on a loaded machine.
constexpr int patienceMs = 20000;

// Polls every 50 ms until the condition holds or the time is up; returns whether it held.
bool eventually (const std::function<bool()>& condition, int timeoutMs = patienceMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        if (condition())
            return true;
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        juce::Thread::sleep (50);
    }
}

void keep (const juce::Image& image, const juce::String& name)
{
    if (image.isValid())
        writePng (image, screenshots.getChildFile (name + ".png"));
}

class DisplayStandalone : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! displayForWindows())
            GTEST_SKIP() << "needs a display";
        ASSERT_TRUE (DisplayUser::toolsPresent()) << "xdotool and ImageMagick's import drive the display (scripts/deps.sh)";
        screenshots.createDirectory();
        parking = DisplayUser::screenBounds().getBottomRight() - juce::Point<int> (1, 1);

        // The desktop's opener, for the app: one that writes down what it was asked to open.
        const auto bin = home.home / "bin";
        ASSERT_TRUE (bin.createDirectory());
        const auto fake = bin.getChildFile ("xdg-open");
        ASSERT_TRUE (fake.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"$HOME/opened.txt\"\n", false, false, "\n"));
        ASSERT_TRUE (fake.setExecutePermission (true));
        opener.emplace ("PATH", (bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {})).toStdString());
    }

    void TearDown() override
    {
        if (HasFailure() && app != nullptr)
            std::cerr << "--- the app's output:\n" << app->log() << "\n";
    }

    // What the app asked the desktop to open, in order.
    juce::StringArray opened() const
    {
        auto lines = juce::StringArray::fromLines ((home.home / "opened.txt").loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    //==========================================================================
    // The app

    // Starts the app with the test's home, waits for its window and moves it to the screen's
    // corner, where every size fits.
    ::testing::AssertionResult startApp()
    {
        park(); // the window opens in the middle of the screen: no control there shows a hover look
        app = std::make_unique<BackgroundApp> (juce::StringArray { NADREL_STANDALONE_EXECUTABLE }, home.home / "app.log");
        if (! app->started())
            return ::testing::AssertionFailure() << "could not start " << NADREL_STANDALONE_EXECUTABLE;

        const auto shown = eventually ([this] {
            const auto found = DisplayUser::windowsNamed ("^Nadrel$");
            window = found.empty() ? 0 : found.front();
            return window != 0 || ! app->isRunning();
        });
        if (! shown || window == 0)
            return ::testing::AssertionFailure() << "no window named Nadrel" << (app->isRunning() ? " within 20 s" : ": the app ended");

        // JUCE may still be placing the window: move it until it stays.
        int stayed = 0;
        if (! eventually ([&] {
                const auto inCorner = DisplayUser::windowBounds (window).getPosition() == juce::Point<int>();
                if (! inCorner)
                    DisplayUser::moveWindow (window, {});
                stayed = inCorner ? stayed + 1 : 0;
                return stayed == 3;
            }))
            return ::testing::AssertionFailure() << "the window did not stay in the corner";
        return holdsEditor ("the window at start");
    }

    // Asks the window to close as a window manager does; the app must end cleanly.
    ::testing::AssertionResult closeApp()
    {
        const auto sent = runTool ({ NADREL_CLOSE_WINDOW_EXECUTABLE, juce::String ((juce::int64) window) });
        if (sent.status != 0)
            return ::testing::AssertionFailure() << "close request not sent: " << sent.output;
        const auto end = app->waitForEnd (patienceMs);
        if (! end)
            return ::testing::AssertionFailure() << "the app is still running 20 s after the close request";
        if (! end->clean())
            return ::testing::AssertionFailure() << "the app " << end->describe() << " after the close request";
        return ::testing::AssertionSuccess();
    }

    void park() { DisplayUser::pointAt (parking); }

    // The editor inside the window: as wide as the window but for a thin border, at its
    // bottom, under JUCE's title bar and the Standalone's notice. Empty while the window does
    // not hold an editor of the size the scale and the panel ask for.
    juce::Rectangle<int> editorIn (juce::Rectangle<int> frame) const
    {
        const auto size = EditorLayout::windowSize (scale, advanced);
        const auto border = (frame.getWidth() - size.x) / 2;
        const auto below = frame.getHeight() - size.y - border;
        if (border < 0 || border > 4 || frame.getWidth() != size.x + 2 * border || below < border || below > border + 80)
            return {};
        return { frame.getX() + border, frame.getY() + below, size.x, size.y };
    }

    juce::Rectangle<int> editorArea() const { return editorIn (DisplayUser::windowBounds (window)); }

    ::testing::AssertionResult holdsEditor (const juce::String& step)
    {
        if (eventually ([this] { return ! editorArea().isEmpty(); }))
            return ::testing::AssertionSuccess();
        const auto size = EditorLayout::windowSize (scale, advanced);
        return ::testing::AssertionFailure() << step << ": a " << DisplayUser::windowBounds (window).toString()
                                             << " window does not hold a " << size.x << " x " << size.y << " editor";
    }

    // The editor's pixels as the screen shows them (invalid when the capture failed).
    juce::Image showing() const
    {
        const auto frame = DisplayUser::windowBounds (window);
        const auto area = editorIn (frame);
        const auto picture = DisplayUser::captureWindow (window);
        if (area.isEmpty() || ! picture.isValid() || picture.getBounds() != frame.withZeroOrigin())
            return {};
        return picture.getClippedImage (area - frame.getPosition()).createCopy();
    }

    // nadrel-snapshot's picture of the editor at the current scale and panel, with parameters
    // set as its --set takes them.
    juce::Image snapshot (const juce::StringArray& settings = {}) const
    {
        const auto file = home.home / "snapshot.png";
        juce::StringArray command { NADREL_SNAPSHOT_EXECUTABLE, file.getFullPathName(), "--scale", juce::String (scale) };
        if (advanced)
            command.add ("--advanced");
        for (const auto& setting : settings)
            command.addArray ({ "--set", setting });
        const auto run = runTool (command);
        EXPECT_EQ (run.status, 0) << run.output;
        return juce::ImageFileFormat::loadFrom (file);
    }

    // Waits until the editor on screen, compared with the reference, is accepted. On failure
    // the last picture, the reference and the mismatch are kept beside the screenshots.
    using Acceptance = std::function<bool (const juce::Image& shown, const ImageMismatch&)>;
    ::testing::AssertionResult waitForPicture (const juce::Image& reference, const ImageComparison& how, const Acceptance& accept,
                                               const juce::String& step)
    {
        juce::Image last;
        ImageMismatch mismatch;
        if (eventually ([&] {
                last = showing();
                mismatch = compareImages (last, reference, how);
                return last.isValid() && accept (last, mismatch);
            }))
            return ::testing::AssertionSuccess();

        keep (last, step + "-shown");
        keep (reference, step + "-reference");
        if (last.isValid())
            keep (mismatchMap (last, mismatch), step + "-mismatch");
        return ::testing::AssertionFailure() << step << ": " << mismatch.describe() << " (see " << screenshots.getFullPathName() << ")";
    }

    ::testing::AssertionResult shows (const juce::Image& expected, const juce::String& step, const ImageComparison& how = {})
    {
        return waitForPicture (expected, how, [] (const juce::Image&, const ImageMismatch& m) { return m.none(); }, step);
    }

    // A cyan ring drawn around the control, and nothing else changed against the picture
    // without it.
    ::testing::AssertionResult showsRingAround (juce::Component& control, const juce::Image& withoutRing, const juce::String& step)
    {
        const auto area = onEditor (designBounds (control), 4);
        auto found = waitForPicture (
            withoutRing, {},
            [&] (const juce::Image& shown, const ImageMismatch& mismatch) {
                if (mismatch.pixels < 40 || ! area.contains (mismatch.bounds))
                    return false;
                for (auto p : mismatch.where)
                    if (distance (shown.getPixelAt (p.x, p.y), C::cyan) >= distance (withoutRing.getPixelAt (p.x, p.y), C::cyan))
                        return false;
                return true;
            },
            step);
        if (! found)
            return found << "; expected a cyan ring around " << control.getTitle() << " alone, inside " << area.toString();
        keep (showing(), step);
        return found;
    }

    static int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    // Areas of the editor's picture, from design units.
    juce::Rectangle<int> onEditor (juce::Rectangle<float> design, int margin = 0) const
    {
        return (design * (float) scale).getSmallestIntegerContainer().expanded (margin);
    }

    juce::Point<int> onScreen (juce::Point<float> design) const
    {
        return editorArea().getPosition() + (design * (float) scale).roundToInt();
    }

    //==========================================================================
    // The model: the same plug-in and editor made in this process, in the same home, to know
    // where the controls are, what their menus hold and what a gesture does.

    NadrelProcessor& model()
    {
        if (modelProcessor == nullptr)
        {
            modelProcessor = std::make_unique<NadrelProcessor>();
            modelEditor.reset (dynamic_cast<NadrelEditor*> (modelProcessor->createEditor()));
            modelEditor->stopOwnClock();
        }
        modelProcessor->stateManager.setAdvancedOpen (advanced);
        modelProcessor->stateManager.sendSynchronousChangeMessage();
        return *modelProcessor;
    }

    juce::Component& modelContent()
    {
        model();
        return *modelEditor->getChildComponent (0);
    }

    juce::Component& control (const std::function<bool (juce::Component&)>& which, const char* what)
    {
        for (auto* child : modelContent().getChildren())
            if (which (*child))
                return *child;
        ADD_FAILURE() << "the editor has no " << what;
        return modelContent();
    }

    juce::Component& titled (const juce::String& title)
    {
        return control ([&] (juce::Component& c) { return c.getTitle() == title; }, title.toRawUTF8());
    }

    template <typename Widget>
    juce::Component& withTooltip (const char* tooltip)
    {
        return control (
            [&] (juce::Component& c) { return dynamic_cast<Widget*> (&c) != nullptr && dynamic_cast<Widget&> (c).getTooltip() == tooltip; },
            tooltip);
    }

    juce::Rectangle<float> designBounds (juce::Component& c)
    {
        return modelContent().getLocalArea (&c, c.getLocalBounds().toFloat());
    }

    juce::Point<float> centreOf (juce::Component& c) { return designBounds (c).getCentre(); }

    juce::Point<float> dialCentreOf (juce::Component& c)
    {
        const auto& knob = dynamic_cast<Widgets::Knob&> (c);
        const auto shape = Widgets::Knob::geometry (knob.getConfig().style);
        return modelContent().getLocalPoint (&c, juce::Point<float> ((float) c.getWidth() / 2.0f, shape.dialTop + shape.dialSize / 2.0f));
    }

    // The model's content at the current scale, as the window draws it.
    juce::Image modelPicture() { return drawComponent (modelContent(), scale); }

    void clickOn (juce::Point<float> design)
    {
        DisplayUser::click (onScreen (design));
        park();
    }

    //==========================================================================
    // Menus: JUCE stacks the rows as tall as the look-and-feel asks (a section header half as
    // tall again) inside the border, all drawn at the anchor's scale.

    struct MenuRows
    {
        std::vector<float> centres; // one per entry, design units from the menu's top
        float height = 0.0f;
    };

    MenuRows rowsOf (const Menus::Menu& menu)
    {
        NadrelLookAndFeel look;
        MenuRows rows;
        auto y = (float) look.getPopupMenuBorderSize();
        for (const auto& entry : menu)
        {
            int w = 0, h = 0;
            look.getIdealPopupMenuItemSize (entry.text, entry.kind == Menus::Entry::Kind::separator, -1, w, h);
            if (entry.kind == Menus::Entry::Kind::header)
                h += h / 2;
            rows.centres.push_back (y + (float) h / 2.0f);
            y += (float) h;
        }
        rows.height = y + (float) look.getPopupMenuBorderSize();
        return rows;
    }

    // Waits for a menu window other than the known ones. JUCE ignores a release that comes
    // within 250 ms of a menu's opening, so a menu is handed on only once it is older than that.
    Window newMenu (const std::vector<Window>& known = {})
    {
        Window found = 0;
        eventually ([&] {
            for (auto w : DisplayUser::windowsNamed ("^menu$"))
                if (std::find (known.begin(), known.end(), w) == known.end() && ! DisplayUser::windowBounds (w).isEmpty())
                    found = w;
            return found != 0;
        });
        juce::Thread::sleep (300);
        return found;
    }

    // Where the entry with the text sits on the screen, once the menu's height has shown that
    // the rows are where the model puts them.
    std::optional<juce::Point<int>> entryOnScreen (Window menuWindow, const Menus::Menu& menu, const juce::String& text)
    {
        const auto bounds = DisplayUser::windowBounds (menuWindow);
        const auto rows = rowsOf (menu);
        EXPECT_NEAR (bounds.getHeight(), rows.height * scale, 1.0) << "the menu holding \"" << text << "\" is not laid out as expected";
        for (size_t i = 0; i < menu.size(); ++i)
            if (menu[i].text == text)
                return juce::Point<int> (bounds.getCentreX(), bounds.getY() + juce::roundToInt (rows.centres[i] * scale));
        ADD_FAILURE() << "no entry \"" << text << "\"";
        return std::nullopt;
    }

    ::testing::AssertionResult choose (Window menuWindow, const Menus::Menu& menu, const juce::String& text)
    {
        const auto at = entryOnScreen (menuWindow, menu, text);
        if (! at)
            return ::testing::AssertionFailure() << "cannot find \"" << text << "\"";
        DisplayUser::pointAt (*at);
        DisplayUser::click (*at);
        park();
        return ::testing::AssertionSuccess();
    }

    // A screenshot of the window with whatever is open over it.
    void keepScreen (const juce::String& name, const std::vector<Window>& over)
    {
        auto area = DisplayUser::windowBounds (window);
        for (auto w : over)
            area = area.getUnion (DisplayUser::windowBounds (w));
        keep (DisplayUser::captureScreen (area), name);
    }

    Window waitForWindow (const juce::String& name)
    {
        Window found = 0;
        eventually ([&] {
            const auto windows = DisplayUser::windowsNamed ("^" + name + "$");
            found = windows.empty() ? 0 : windows.front();
            return found != 0;
        });
        return found;
    }

    bool gone (Window w)
    {
        return eventually ([w] { return DisplayUser::windowBounds (w).isEmpty(); });
    }

    ScopedHome home; // the app's home as well as this process's
    std::optional<ScopedEnvironment> opener;
    std::unique_ptr<BackgroundApp> app;
    Window window = 0;
    juce::Point<int> parking;
    double scale = 1.0; // what the window should show now
    bool advanced = false;
    std::unique_ptr<NadrelProcessor> modelProcessor;
    std::unique_ptr<NadrelEditor> modelEditor;
};

//==============================================================================
TEST_F (DisplayStandalone, StartsAtTheStoredScaleAndClosesCleanly)
{
    const struct
    {
        double stored;
        int width, height;
    } cases[] = { { 1.25, 900, 565 }, { 0.75, 540, 339 } };
    for (const auto& c : cases)
    {
        {
            auto settings = Settings::open();
            settings->setValue (Settings::scaleKey, c.stored);
            ASSERT_TRUE (settings->saveIfNeeded());
        }
        scale = c.stored;
        ASSERT_TRUE (startApp());
        EXPECT_EQ (editorArea().getWidth(), c.width);
        EXPECT_EQ (editorArea().getHeight(), c.height);
        EXPECT_TRUE (shows (snapshot(), "start-at-" + juce::String (juce::roundToInt (c.stored * 100))));
        EXPECT_TRUE (closeApp());
    }
}

// Tab gives a control the keyboard focus and the content rings it in cyan; a click anywhere
// hides the ring (the focus stays where it was: the next Tab goes on from there); a control
// focused by a click shows none.
TEST_F (DisplayStandalone, TabRingsAControlAndAClickAnywhereHidesTheRing)
{
    ASSERT_TRUE (startApp());
    const auto plain = snapshot();
    ASSERT_TRUE (shows (plain, "focus-start"));

    auto& attack = titled ("ATTACK");
    clickOn (dialCentreOf (attack)); // a click without a drag changes nothing
    EXPECT_TRUE (shows (plain, "focus-by-click")) << "a control focused by a click shows no ring";

    DisplayUser::pressKeys ("Tab");
    EXPECT_TRUE (showsRingAround (titled ("RELEASE"), plain, "focus-ring-after-tab"));

    clickOn ({ 444.0f, 300.0f }); // the panel between the columns
    EXPECT_TRUE (shows (plain, "focus-ring-hidden-by-click"));

    DisplayUser::pressKeys ("Tab");
    EXPECT_TRUE (showsRingAround (titled ("CARVE"), plain, "focus-ring-after-second-tab"));
    EXPECT_TRUE (closeApp());
}

// Issue 13's walk through the menus and dialogs at 150 %, with the advanced panel open.
TEST_F (DisplayStandalone, MenusDialogsAndPresetsAsAUserDrivesThem)
{
    ASSERT_TRUE (startApp());
    ASSERT_TRUE (shows (snapshot(), "start"));
    auto& menuButton = titled ("Menu");

    // Window size 150 %, from the main menu's sub-menu
    clickOn (centreOf (menuButton));
    const auto mainMenu = newMenu();
    ASSERT_NE (mainMenu, 0u) << "the main menu did not open";
    keepScreen ("1-main-menu", { mainMenu });
    const auto mainEntries = MainMenu::build (model().stateManager.getSettings());
    const auto sizes = entryOnScreen (mainMenu, mainEntries, "Window size");
    ASSERT_TRUE (sizes);
    DisplayUser::pointAt (*sizes);
    const auto sizeMenu = newMenu ({ mainMenu });
    ASSERT_NE (sizeMenu, 0u) << "the window-size menu did not open";
    keepScreen ("2-window-size-menu", { mainMenu, sizeMenu });
    ASSERT_TRUE (choose (sizeMenu, mainEntries.front().subEntries, "150 %"));

    scale = 1.5;
    ASSERT_TRUE (holdsEditor ("after choosing 150 %"));
    EXPECT_EQ (editorArea().getWidth(), 1080);
    EXPECT_EQ (editorArea().getHeight(), 678);
    EXPECT_TRUE (shows (snapshot(), "150"));
    EXPECT_EQ (Settings::windowScale (*Settings::open()), 1.5) << "the size is stored for every instance";

    // The licences dialog: Return closes it and opens nothing (the desktop's opener hears of
    // the preset folder first); Shift+Tab to "Open notices" and Return open the notices
    auto openLicences = [&] {
        clickOn (centreOf (menuButton));
        const auto menu = newMenu();
        EXPECT_NE (menu, 0u);
        EXPECT_TRUE (choose (menu, mainEntries, "Licenses..."));
        return waitForWindow ("Licenses");
    };
    const auto licences = openLicences();
    ASSERT_NE (licences, 0u) << "no licences dialog";
    keepScreen ("3-licenses-dialog", { licences });
    DisplayUser::pressKeys ("Return");
    EXPECT_TRUE (gone (licences));

    auto& presetBox = withTooltip<Widgets::DropdownBox> (EditorTexts::presets);
    clickOn (centreOf (presetBox));
    const auto folderMenu = newMenu();
    ASSERT_NE (folderMenu, 0u) << "the preset menu did not open";
    ASSERT_TRUE (choose (folderMenu, PresetMenu::build (model().stateManager), "Show preset folder"));
    EXPECT_TRUE (eventually ([this] { return ! opened().isEmpty(); })) << "the preset folder was not shown";
    EXPECT_EQ (opened().joinIntoString ("\n"), home.presetFolder().getFullPathName());

    const auto licencesAgain = openLicences();
    ASSERT_NE (licencesAgain, 0u);
    DisplayUser::pressKeys ("shift+Tab");
    DisplayUser::pressKeys ("Return");
    EXPECT_TRUE (gone (licencesAgain));
    EXPECT_TRUE (eventually ([this] { return opened().size() >= 2; })) << "the notices were not opened";
    const auto notices = juce::File (opened()[1]);
    EXPECT_TRUE (notices.getFileName() == "Third-Party-Notices.txt" && notices.existsAsFile()) << notices.getFullPathName();
    EXPECT_EQ (opened().size(), 2) << opened().joinIntoString ("\n");

    // The advanced panel
    clickOn (centreOf (withTooltip<Widgets::TextLink> (EditorTexts::advanced)));
    advanced = true;
    ASSERT_TRUE (holdsEditor ("after opening the advanced panel"));
    EXPECT_EQ (editorArea().getWidth(), 1080);
    EXPECT_EQ (editorArea().getHeight(), 822);
    const auto panelOpen = snapshot();
    EXPECT_TRUE (shows (panelOpen, "150-advanced"));

    // Dragging Depth up by 40 design pixels: the value a drag gives the model's knob, and the star
    auto& depth = titled ("DEPTH");
    const auto grip = dialCentreOf (depth);
    auto& depthParameter = *model().parameters.getParameter (ParamId::depth);
    UiEvents::drag (depth, depth.getLocalPoint (&modelContent(), grip),
                    { depth.getLocalPoint (&modelContent(), grip.translated (0.0f, -20.0f)),
                      depth.getLocalPoint (&modelContent(), grip.translated (0.0f, -40.0f)) });
    const auto dragged = depthParameter.convertFrom0to1 (depthParameter.getValue());
    ASSERT_NE (depthParameter.getValue(), depthParameter.getDefaultValue()) << "the model's knob did not turn";
    model().stateManager.undo();

    const auto undoRedo = std::vector<juce::Rectangle<int>> { onEditor (designBounds (titled ("Undo")), 2),
                                                              onEditor (designBounds (titled ("Redo")), 2) };
    ImageComparison exceptUndoRedo; // their enabled look follows a history the snapshot does not have
    exceptUndoRedo.ignored = undoRedo;
    const auto start = onScreen (grip);
    DisplayUser::drag (start, start.translated (0, -juce::roundToInt (40.0 * scale)));
    park();
    EXPECT_TRUE (shows (snapshot ({ "depth=" + juce::String (dragged) }), "depth-dragged", exceptUndoRedo))
        << "Depth at " << dragged << ", the preset box with its star";

    // Ctrl+Z takes it back, star and all
    DisplayUser::pressKeys ("ctrl+z");
    EXPECT_TRUE (shows (panelOpen, "depth-undone", exceptUndoRedo));

    // Save as, through the preset menu and the name dialog
    clickOn (centreOf (presetBox));
    const auto presetMenu = newMenu();
    ASSERT_NE (presetMenu, 0u) << "the preset menu did not open";
    keepScreen ("4-preset-menu", { presetMenu });
    ASSERT_TRUE (choose (presetMenu, PresetMenu::build (model().stateManager), "Save as..."));
    const auto saveDialog = waitForWindow ("Save preset");
    ASSERT_NE (saveDialog, 0u) << "no name dialog";
    DisplayUser::type ("E2E Take");
    keepScreen ("5-save-dialog", { saveDialog });
    DisplayUser::pressKeys ("Return");
    EXPECT_TRUE (gone (saveDialog));

    const auto saved = home.presetFolder().getChildFile (juce::String ("E2E Take") + PresetFiles::extension);
    EXPECT_TRUE (eventually ([&] { return saved.existsAsFile(); })) << saved.getFullPathName();

    // The box shows the name, as the model's box does with that preset loaded
    const auto boxArea = onEditor (designBounds (presetBox), 3);
    auto& modelState = model().stateManager;
    auto loadInModel = [&modelState] (const juce::String& name) {
        modelState.refreshPresetList();
        const auto& presets = modelState.getPresets();
        for (size_t i = 0; i < presets.size(); ++i)
            if (presets[i].name == name)
                modelState.loadPreset ((int) i);
        modelState.sendSynchronousChangeMessage();
        return modelState.getPresetName() == name;
    };
    ASSERT_TRUE (loadInModel ("E2E Take"));
    ImageComparison boxOnly;
    boxOnly.within = boxArea;
    EXPECT_TRUE (shows (modelPicture(), "saved-name", boxOnly));
    ImageComparison exceptBox = exceptUndoRedo;
    exceptBox.ignored.push_back (boxArea);
    EXPECT_TRUE (shows (panelOpen, "saved", exceptBox));

    // Rename offers the name; Escape changes nothing
    clickOn (centreOf (presetBox));
    const auto userMenu = newMenu();
    ASSERT_NE (userMenu, 0u);
    keepScreen ("6-preset-menu-with-user-preset", { userMenu });
    ASSERT_TRUE (choose (userMenu, PresetMenu::build (modelState), "Rename..."));
    const auto renameDialog = waitForWindow ("Rename preset");
    ASSERT_NE (renameDialog, 0u) << "no rename dialog";
    keepScreen ("7-rename-dialog", { renameDialog });
    DisplayUser::pressKeys ("Escape");
    EXPECT_TRUE (gone (renameDialog));
    EXPECT_EQ (home.presetFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_TRUE (saved.existsAsFile());
    EXPECT_TRUE (shows (modelPicture(), "rename-cancelled", boxOnly));

    // Nimbus from the character menu: the box names it, the preset is marked changed
    auto& characterBox = withTooltip<Widgets::DropdownBox> (EditorTexts::character);
    clickOn (centreOf (characterBox));
    const auto characterMenu = newMenu();
    ASSERT_NE (characterMenu, 0u) << "the character menu did not open";
    keepScreen ("8-character-menu", { characterMenu });
    ASSERT_TRUE (choose (characterMenu, CharacterMenu::build (model().parameters), "NIMBUS"));
    EXPECT_TRUE (shows (snapshot ({ "reverbCharacter=Nimbus" }), "nimbus", exceptBox));
    auto& character = *model().parameters.getParameter (ParamId::reverbCharacter);
    character.setValueNotifyingHost (character.convertTo0to1 (5.0f));
    modelState.sendSynchronousChangeMessage();
    EXPECT_TRUE (shows (modelPicture(), "nimbus-name", boxOnly)) << "E2E Take *";

    // Closing keeps the app's state: the Standalone stores it in its own settings file
    ASSERT_TRUE (closeApp());
    const auto stored = juce::XmlDocument::parse (home.home / ".config/Nadrel.settings");
    ASSERT_NE (stored, nullptr);
    juce::MemoryBlock chunk;
    for (auto* value : stored->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            chunk.fromBase64Encoding (value->getStringAttribute ("val"));
    ASSERT_GT (chunk.getSize(), 0u);
    auto& restored = model();
    restored.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (restored.stateManager.getPresetName(), "E2E Take");
    EXPECT_TRUE (restored.stateManager.isPresetModified());
    EXPECT_TRUE (restored.stateManager.isAdvancedOpen());
    EXPECT_EQ (restored.parameters.getRawParameterValue (ParamId::reverbCharacter)->load(), 5.0f) << "Nimbus";
    EXPECT_EQ (depthParameter.getValue(), depthParameter.getDefaultValue()) << "the drag was undone";
    ASSERT_TRUE (loadInModel ("E2E Take"));
    EXPECT_EQ (restored.parameters.getRawParameterValue (ParamId::reverbCharacter)->load(), 0.0f) << "saved with Classic";
}
} // namespace
