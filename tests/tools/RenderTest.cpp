/*
 * Tests the command-line renderer at three levels: parsing options into RenderOptions, planning
 * one job per track with planJobs, and running the built executable on small generated files.
 * Before each test, the RendererFiles fixture writes a stereo 24-bit sine track, a mono 16-bit
 * noise sidechain and a four-channel file into a scratch folder. RenderPresets adds a user preset
 * saved under a scoped home folder, which the child renderer process inherits. The executable
 * tests check exit status, stderr wording, which files exist afterwards and, where timing could
 * leak in, whether outputs are byte-identical.
 */
#include "PresetChoice.h"
#include "RenderOptions.h"
#include "RenderRun.h"
#include "Renderer.h"
#include "engine/Format.h"
#include "engine/PluginProcessor.h"
#include "support/AudioFiles.h"
#include "support/ProcessorHarness.h"
#include "support/ScopedHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>

namespace
{
// Copies the literal arguments into a StringArray so cases can be written as brace lists; the
// result carries either options or an error text.
ParsedOptions parse (const std::vector<const char*>& args)
{
    juce::StringArray a;
    for (auto* s : args)
        a.add (s);
    return parseRenderOptions (a);
}

// Builds a single job with no readings file, taking the codec from the output's extension through
// OutputFormat::forFile, so only outputs with an extension it recognises belong here.
JobFiles jobFor (const juce::File& track, const juce::File& output)
{
    return { track, output, {}, *OutputFormat::forFile (output) };
}
} // namespace

TEST (RenderOptions, ParsesTheCommandLine)
{
    // Each option appears once, with one track and a named file output; --set pairs keep their
    // order and their value text as typed, so 2k is stored as 2k.
    const auto p = parse ({ "in.wav", "-o", "out.flac", "--sidechain", "v.wav", "--set", "threshold=-30", "--set", "focusHigh=2k",
                            "--block", "256", "--tail", "1.5", "--readings", "r.csv", "--bits", "16", "-j", "3" });
    ASSERT_TRUE (p.error.isEmpty()) << p.error;
    ASSERT_EQ (p.options.tracks.size(), 1u);
    EXPECT_EQ (p.options.tracks[0].getFileName(), "in.wav");
    EXPECT_EQ (p.options.output.getFileName(), "out.flac");
    EXPECT_FALSE (p.options.outputIsFolder);
    EXPECT_EQ (p.options.sidechain.getFileName(), "v.wav");
    EXPECT_EQ (p.options.readings.getFileName(), "r.csv");
    ASSERT_EQ (p.options.settings.size(), 2u);
    EXPECT_EQ (p.options.settings[0].first, "threshold");
    EXPECT_EQ (p.options.settings[1].second, "2k");
    EXPECT_EQ (p.options.blockSize, 256);
    EXPECT_DOUBLE_EQ (p.options.tailSeconds, 1.5);
    EXPECT_EQ (p.options.depth, Depth::int16);
    EXPECT_EQ (p.options.jobs, 3);
    EXPECT_TRUE (p.options.preset.isEmpty());

    // settingsBeforePreset counts the --set options given before --preset, here 1 (mix=50), so
    // depth=20 comes after the preset; --float selects 32-bit float samples.
    const auto withPreset = parse ({ "in.wav", "-o", "out.wav", "--set", "mix=50", "--preset", "Far Away", "--set", "depth=20", "--float" });
    ASSERT_TRUE (withPreset.error.isEmpty()) << withPreset.error;
    EXPECT_EQ (withPreset.options.preset, "Far Away");
    EXPECT_EQ (withPreset.options.settingsBeforePreset, 1u);
    EXPECT_EQ (withPreset.options.depth, Depth::float32);

    // A trailing slash makes both the output and the readings targets folders, and --format
    // chooses the codec written into an output folder.
    const auto batch = parse ({ "a.mp3", "b.mp3", "-o", "out/", "--format", "flac", "--readings", "readings/" });
    ASSERT_TRUE (batch.error.isEmpty()) << batch.error;
    EXPECT_EQ (batch.options.tracks.size(), 2u);
    EXPECT_TRUE (batch.options.outputIsFolder);
    EXPECT_TRUE (batch.options.readingsIsFolder);
    EXPECT_EQ (batch.options.folderFormat, Codec::flac);
}

TEST (RenderOptions, RefusesBadCommandLines)
{
    // Each line must be refused while parsing; the last one gives a track although --save-preset
    // renders nothing.
    const std::vector<std::vector<const char*>> bad = {
        { "in.wav" },                                             // no output
        { "-o", "out.wav" },                                      // no track
        { "a.wav", "b.wav", "-o", "out.wav" },                    // two tracks, one file
        { "in.wav", "-o" },                                       // missing value
        { "in.wav", "-o", "out.wav", "--block", "0" },            //
        { "in.wav", "-o", "out.wav", "--block", "x" },            //
        { "in.wav", "-o", "out.wav", "--tail", "-1" },            //
        { "in.wav", "-o", "out.wav", "--tail", "1.2.3" },         //
        { "in.wav", "-o", "out.wav", "--set", "depth" },          // no '='
        { "in.wav", "-o", "out.wav", "--frobnicate" },            //
        { "in.wav", "-o", "out.wav", "--preset" },                //
        { "in.wav", "-o", "out.wav", "--preset", "A", "--preset", "B" },
        { "in.wav", "-o", "out.wav", "--bits", "12" },            //
        { "in.wav", "-o", "out.mp3", "--quality", "high" },       //
        { "in.wav", "-o", "out.wav", "-j", "0" },                 //
        { "in.wav", "-o", "out.wav", "--format", "flac" },        // --format needs a folder
        { "a.wav", "-o", "dir/", "--format", "m4a" },             //
        { "a.wav", "b.wav", "-o", "dir/", "--readings", "r.csv" }, // one readings file, two tracks
        { "in.wav", "--save-preset", "Mine" },                    // saving renders nothing
    };
    for (const auto& args : bad)
    {
        juce::StringArray joined;
        for (auto* a : args)
            joined.add (a);
        EXPECT_FALSE (parse (args).error.isEmpty()) << joined.joinIntoString (" ");
    }
}

TEST (RenderOptions, PlansOneOutputPerTrackAndRefusesImpossibleOutputs)
{
    const auto folder = juce::File ("/tmp/nadrel-plan");
    // In folder mode, each output keeps the track's file name and extension inside the output
    // folder, and each readings file takes the track's base name with .csv inside the readings
    // folder.
    const auto named = parse ({ "/music/a.mp3", "/music/b.flac", "-o", "/tmp/nadrel-plan/", "--readings", "/tmp/nadrel-plan/r/" });
    const auto plan = planJobs (named.options);
    ASSERT_TRUE (plan.error.isEmpty()) << plan.error;
    ASSERT_EQ (plan.jobs.size(), 2u);
    EXPECT_EQ (plan.jobs[0].output, folder.getChildFile ("a.mp3"));
    EXPECT_EQ (plan.jobs[0].codec, Codec::mp3);
    EXPECT_EQ (plan.jobs[1].output, folder.getChildFile ("b.flac"));
    EXPECT_EQ (plan.jobs[1].readings, folder.getChildFile ("r/b.csv"));

    const auto converted = parse ({ "/music/a.mp3", "-o", "/tmp/nadrel-plan/", "--format", "wav" });
    // --format swaps only the extension, so a.mp3 becomes a.wav.
    EXPECT_EQ (planJobs (converted.options).jobs.at (0).output, folder.getChildFile ("a.wav"));

    struct Case
    {
        std::vector<const char*> args;
        const char* mentions;
    };
    // Each command line parses cleanly, but planning must refuse it with an error containing the
    // mentions fragment. Two tracks named a.wav would both map to /tmp/nadrel-plan/a.wav. An
    // output folder of /m/ would write a.wav back onto its own input.
    const Case cases[] = {
        { { "/m/a.wav", "-o", "/tmp/x.m4a" }, ".wav, .aiff, .aif, .flac, .ogg, .opus, .mp3" },
        { { "/m/a.wav", "-o", "/tmp/x" }, "extension" },
        { { "/m/a.wav", "-o", "/tmp/x.flac", "--float" }, "FLAC cannot hold 32-bit float samples; it holds --bits 16|24" },
        { { "/m/a.wav", "-o", "/tmp/x.wav", "--quality", "6" }, "--quality applies to .ogg, .opus and .mp3" },
        { { "/m/a.wav", "-o", "/tmp/x.mp3", "--bits", "24" }, "MP3 takes --quality" },
        { { "/m/a.wav", "-o", "/tmp/x.mp3", "--quality", "500" }, "32 to 320 kb/s" },
        { { "/m/a.wav", "-o", "/tmp/x.ogg", "--quality", "11" }, "0 to 10" },
        { { "/m/a.wav", "/n/a.wav", "-o", "/tmp/nadrel-plan/" }, "two outputs" },
        { { "/m/a.wav", "-o", "/m/a.wav" }, "overwrite an input" },
        { { "/m/a.wav", "-o", "/m/v.wav", "--sidechain", "/m/v.wav" }, "overwrite an input" },
        { { "/m/a.wav", "-o", "/m/" }, "overwrite an input" },
    };
    for (const auto& c : cases)
    {
        const auto p = parse (c.args);
        ASSERT_TRUE (p.error.isEmpty()) << p.error;
        const auto refused = planJobs (p.options);
        // A refusal plans no jobs at all, not just fewer.
        EXPECT_TRUE (refused.jobs.empty());
        EXPECT_TRUE (refused.error.contains (c.mentions)) << refused.error;
    }
}

class RendererFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // 440 Hz at 48 kHz, 24000 samples (0.5 s), amplitude 0.5; the stereo file is written at 24
        // bits.
        track = sine (440.0, 48000.0, 24000, 0.5f);
        ASSERT_TRUE (writeWav (dir / "track.wav", { track, track }, 48000.0, 24));
        // Mono noise of 12000 samples (0.25 s) at 16 bits, used as a sidechain.
        ASSERT_TRUE (writeWav (dir / "voice.wav", { noise (12000, 0.3f) }, 48000.0, 16));
        // Four channels, which the renderer refuses as input.
        ASSERT_TRUE (writeWav (dir / "quad.wav", { track, track, track, track }, 48000.0, 16));
    }

    juce::String path (const char* name) const { return (dir / name).getFullPathName(); }

    ScratchFolder dir;
    std::vector<float> track;
};

TEST_F (RendererFiles, RefusalsExitWithStatusAndWriteNothing)
{
    struct Case
    {
        juce::StringArray args;
        int status;
        const char* mentions;
    };
    // In these cases, status 2 goes with refused options and settings, and status 1 with inputs
    // that are missing or cannot be rendered; mentions is a fragment that must appear in stderr.
    const auto t = path ("track.wav"), o = path ("out.wav");
    const Case cases[] = {
        { { t, "-o", o, "--set", "loudness=3" }, 2, "unknown parameter" },
        { { t, "-o", o, "--set", "depth=lots" }, 2, "Depth" },
        // Typed text is read whole, in the parameter's own units, and must be in range.
        { { t, "-o", o, "--set", "depth=abc5" }, 2, "cannot read \"abc5\" as Depth" },
        { { t, "-o", o, "--set", "depth=5O" }, 2, "cannot read \"5O\" as Depth" },
        { { t, "-o", o, "--set", "depth=1e3" }, 2, "cannot read \"1e3\" as Depth" },
        { { t, "-o", o, "--set", "depth=150" }, 2, "Depth 150 % (\"150\") is outside its range, 0 % to 100 %" },
        { { t, "-o", o, "--set", "damping=6500" }, 2, "is outside its range, 1.0 kHz to 20.0 kHz" },
        { { t, "-o", o, "--set", "attack=0.5" }, 2, "is outside its range, 1.0 ms to 200 ms" },
        { { t, "-o", o, "--set", "reverbType=Cathedral" }, 2, "Chamber" },
        { { t, "-o", o, "--set", "reverbType=3" }, 2, "Chamber" },
        { { t, "-o", o, "--set", "bypass=maybe" }, 2, "on, off" },
        { { t, "-o", t }, 2, "overwrite" },
        { { t, "-o", path ("out.m4a") }, 2, ".opus, .mp3" },
        { { path ("missing.wav"), "-o", o }, 1, "no such file" },
        { { path ("quad.wav"), "-o", o }, 1, "4 channels" },
        { { t, "-o", o, "--sidechain", path ("missing.wav") }, 1, "no such file" },
        { { "--bogus" }, 2, "unknown option" },
    };

    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.args);
        EXPECT_EQ (run.status, c.status) << c.args.joinIntoString (" ") << "\n" << run.all();
        EXPECT_TRUE (run.err.contains (c.mentions)) << run.all();
        EXPECT_FALSE ((dir / "out.wav").exists());
    }
    // Only the three SetUp files may remain, so neither an output nor a temporary file survives
    // any refusal.
    EXPECT_EQ (dir.folder.findChildFiles (juce::File::findFiles, false).size(), 3) << "no temporary files left behind";
}

TEST_F (RendererFiles, RenderKeepsFormatAndLengthAndPassesAQuietTrackThrough)
{
    // A 0.25 s tail at 48 kHz adds 12000 frames to the track's 24000.
    const auto run = runRenderer ({ path ("track.wav"), "-o", path ("out.wav"), "--tail", "0.25", "--readings", path ("r.csv") });
    ASSERT_EQ (run.status, 0) << run.all();
    EXPECT_TRUE (run.out.contains ("x real time"));

    double rate = 0.0;
    int bits = 0;
    const auto out = readAudio (dir / "out.wav", &rate, &bits);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (bits, 24);
    // 24000 + 12000 = 36000 frames, with the rate and bit depth carried over from the input.
    ASSERT_EQ (out[0].size(), track.size() + 12000u);
    // With no sidechain, the first 24000 samples must match the input; 1/4000000 allows about two
    // steps of a 24-bit sample.
    for (size_t i = 0; i < track.size(); ++i)
        ASSERT_NEAR (out[0][i], track[i], 1.0f / 4000000.0f) << i; // 24-bit quantisation

    // One readings row per 10 ms of audio.
    const auto rows = juce::StringArray::fromLines ((dir / "r.csv").loadFileAsString().trim());
    EXPECT_EQ (rows[0], "time_s,sidechain_level_db,duck,input_peak,output_peak,auto_threshold_db,auto_gain_db,sidechain_active");
    // 36000 frames at 480 frames per 10 ms give 75 rows, plus the header.
    EXPECT_EQ (rows.size(), 1 + 75);
    // The first row is stamped at the end of its 10 ms window, not at 0.
    EXPECT_TRUE (rows[1].startsWith ("0.010,"));
}

TEST_F (RendererFiles, FailedRenderLeavesTheOldOutputUntouched)
{
    const juce::File out = dir / "out.wav";
    // The output already exists with known text, and a refused render must leave it unchanged.
    ASSERT_TRUE (out.replaceWithText ("precious"));
    const auto run = runRenderer ({ path ("track.wav"), "-o", out.getFullPathName(), "--set", "depth=lots" });
    EXPECT_EQ (run.status, 2);
    EXPECT_EQ (out.loadFileAsString(), "precious");
}

TEST_F (RendererFiles, SetTakesHostTextAndListShowsEveryParameter)
{
    // Calls render in-process rather than through the executable, with a zero tail.
    RenderOptions o;
    o.tailSeconds = 0.0;
    o.depth = Depth::float32;
    // Values in host text forms: a minus sign from Format::minus with a unit, the 2k shorthand, a
    // lower-case choice name and on for a switch.
    o.settings = { { "threshold", Format::minus + "30 dB" }, { "focusHigh", "2k" }, { "reverbType", "hall" }, { "bypass", "on" } };
    const auto result = render (o, jobFor (dir / "track.wav", dir / "float.wav"));
    ASSERT_EQ (result.exitCode, 0) << result.error;
    int bits = 0;
    readAudio (dir / "float.wav", nullptr, &bits);
    EXPECT_EQ (bits, 32);

    const auto run = runRenderer ({ "--list-parameters" });
    ASSERT_EQ (run.status, 0);
    const auto lines = juce::StringArray::fromLines (run.out.trim());
    // One line per parameter, 19 in all, with tab-separated id, name, range, default value and
    // default text.
    ASSERT_EQ (lines.size(), 19);
    // The two adjacent literals join into one string at compile time.
    EXPECT_EQ (lines[0], "depth\tDepth\t0 %" " to 100 %\t62\t62 %");
    EXPECT_TRUE (lines[8].startsWith ("reverbType\tReverb Type\tRoom|Chamber|Hall\tRoom\tRoom"));

    const auto version = runRenderer ({ "--version" });
    EXPECT_EQ (version.status, 0);
    // Only the major version and a libsndfile mention are pinned.
    EXPECT_TRUE (version.out.startsWith ("nadrel-render 1.")) << version.out;
    EXPECT_TRUE (version.out.contains ("libsndfile")) << version.out;
}

TEST (RenderOptions, RefusesArgumentsThatAreNotUtf8)
{
    // The shell builds an argument with a three-byte UTF-8 sequence cut short (0xE3 '%').
    const auto command = std::string ("\"") + NADREL_RENDER_EXECUTABLE + "\" \"$(printf 'x\\343%%')\" -o out.wav 2>&1";
    // The command ends with 2>&1, so the pipe carries stderr along with stdout.
    auto* pipe = popen (command.c_str(), "r");
    ASSERT_NE (pipe, nullptr);
    std::string output;
    char chunk[256];
    while (fgets (chunk, sizeof (chunk), pipe) != nullptr)
        output += chunk;
    const auto status = pclose (pipe);
    // pclose returns a wait status, from which WEXITSTATUS takes the renderer's exit code.
    EXPECT_EQ (WEXITSTATUS (status), 2);
    EXPECT_NE (output.find ("not valid UTF-8"), std::string::npos) << output;
}

// Adds a user preset in the scoped home's preset folder and a copy of it outside that folder, so
// it can be loaded by name and by path.
class RenderPresets : public RendererFiles
{
protected:
    void SetUp() override
    {
        RendererFiles::SetUp();
        NadrelProcessor author;
        // 0.77 normalised is 77 in carve's own units, the value the cases below expect from this
        // preset.
        author.parameters.getParameter (ParamId::carve)->setValueNotifyingHost (0.77f);
        ASSERT_TRUE (author.stateManager.saveUserPreset ("My Carve"));
        // Loaded by path, this copy takes its preset name from the file name, elsewhere.
        ASSERT_TRUE (home.presetFolder().getChildFile ("My Carve.nadrelpreset").copyFileTo (dir / "elsewhere.nadrelpreset"));
    }

    // Converts the parameter's 0-to-1 value back into its own units so the cases can compare 77 or
    // 62 directly.
    float plain (NadrelProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    // As a member, it exists before SetUp saves the preset into its folder.
    ScopedHome home; // the renderer started from here inherits it
};

TEST_F (RenderPresets, PresetsByNameOrPathThenSetsInOrder)
{
    struct Case
    {
        juce::String preset;
        std::vector<std::pair<juce::String, juce::String>> settings;
        size_t before;
        const char* loaded;
        float depth, carve, mix;
    };
    // The second case matches the name regardless of case. With before = 1, it applies mix=50
    // before the preset, which sets mix back to 100, and depth=20 after it. The path case keeps
    // the default depth of 62, since only carve was changed before saving.
    const Case cases[] = {
        { "Far Away", {}, 0, "Far Away", 90.0f, 30.0f, 100.0f },
        { "far away", { { "mix", "50" }, { "depth", "20" } }, 1, "Far Away", 20.0f, 30.0f, 100.0f },
        { "My Carve", { { "depth", "40" } }, 0, "My Carve", 40.0f, 77.0f, 100.0f },
        { (dir / "elsewhere.nadrelpreset").getFullPathName(), {}, 0, "elsewhere", 62.0f, 77.0f, 100.0f },
    };
    for (const auto& c : cases)
    {
        NadrelProcessor processor;
        // Listen is set beforehand and checked afterwards: applying a preset and settings must
        // leave it at 1.
        processor.parameters.getParameter (ParamId::listen)->setValueNotifyingHost (1.0f);
        RenderOptions o;
        o.preset = c.preset;
        o.settings = c.settings;
        o.settingsBeforePreset = c.before;
        const auto result = PresetChoice::applyAll (processor, o);
        ASSERT_EQ (result.exitCode, 0) << c.preset << ": " << result.error;
        EXPECT_EQ (result.presetName, c.loaded);
        EXPECT_NEAR (plain (processor, ParamId::depth), c.depth, 1e-3f) << c.preset;
        EXPECT_NEAR (plain (processor, ParamId::carve), c.carve, 1e-3f) << c.preset;
        EXPECT_NEAR (plain (processor, ParamId::mix), c.mix, 1e-3f) << c.preset;
        EXPECT_EQ (plain (processor, ParamId::listen), 1.0f) << c.preset;
    }
}

TEST_F (RenderPresets, RendererTakesPresetsAndRefusesUnknownOnes)
{
    // A factory preset, a user preset by name and a preset file by path each show their name on
    // the summary line.
    for (const auto& [preset, shown] : { std::pair<juce::String, const char*> { "Tight Duck", "preset    Tight Duck" },
                                         { "My Carve", "preset    My Carve" },
                                         { path ("elsewhere.nadrelpreset"), "preset    elsewhere" } })
    {
        const auto run = runRenderer ({ path ("track.wav"), "-o", path ("out.wav"), "--tail", "0", "--preset", preset, "--set", "depth=10" });
        EXPECT_EQ (run.status, 0) << run.all();
        EXPECT_TRUE (run.out.contains (shown)) << run.out;
    }

    // A truncated preset file fails with status 1, while an unknown name is refused with status 2.
    ASSERT_TRUE ((dir / "junk.nadrelpreset").replaceWithText ("<NadrelPreset"));
    const auto junk = runRenderer ({ path ("track.wav"), "-o", path ("junk.wav"), "--preset", path ("junk.nadrelpreset") });
    EXPECT_EQ (junk.status, 1) << junk.all();
    EXPECT_TRUE (junk.err.contains ("cannot read a Nadrel preset")) << junk.all();

    const auto unknown = runRenderer ({ path ("track.wav"), "-o", path ("nothing.wav"), "--preset", "Very Far" });
    EXPECT_EQ (unknown.status, 2);
    // The error lists the factory presets in order and the user's own as well.
    for (auto* name : { "unknown preset \"Very Far\"", "Default, Vocal Space, Gentle Push, Far Away, Tight Duck", "My Carve" })
        EXPECT_TRUE (unknown.err.contains (name)) << unknown.all();
    EXPECT_FALSE ((dir / "nothing.wav").exists());
    EXPECT_FALSE ((dir / "junk.wav").exists());
}

TEST_F (RenderPresets, SavedPresetRendersLikeTheSettingsItWasSavedFrom)
{
    // Without a track, --save-preset stores the settings instead of rendering, and a bare name
    // saves into the user preset folder.
    const auto saved = runRenderer ({ "--preset", "Vocal Space", "--set", "depth=30", "--set", "reverbType=Hall", "--save-preset", "Mine" });
    ASSERT_EQ (saved.status, 0) << saved.all();
    EXPECT_TRUE (saved.out.contains ("saved preset \"Mine\"")) << saved.out;
    // Loads the saved preset by name and saves it again to an explicit path.
    const auto asFile = runRenderer ({ "--preset", "Mine", "--save-preset", path ("copy.nadrelpreset") });
    ASSERT_EQ (asFile.status, 0) << asFile.all();

    const auto listed = runRenderer ({ "--list-presets" });
    ASSERT_EQ (listed.status, 0);
    const auto lines = juce::StringArray::fromLines (listed.out.trim());
    EXPECT_TRUE (lines.contains ("factory\tVocal Space")) << listed.out;
    EXPECT_TRUE (lines.contains ("user\tMine\t" + home.presetFolder().getChildFile ("Mine.nadrelpreset").getFullPathName())) << listed.out;
    // The last line of the listing names the preset folder.
    EXPECT_EQ (lines[lines.size() - 1], "folder\t" + home.presetFolder().getFullPathName());

    juce::MemoryBlock direct, byName, byFile;
    // The same settings are reached three ways: directly, through the saved name and through the
    // saved file. Each is rendered with the sidechain to the same output. Each pair is taken by
    // value, so addArray extends a copy.
    for (auto [args, bytes] : { std::pair<juce::StringArray, juce::MemoryBlock*> { { "--preset", "Vocal Space", "--set", "depth=30", "--set", "reverbType=Hall" }, &direct },
                                { { "--preset", "Mine" }, &byName },
                                { { "--preset", path ("copy.nadrelpreset") }, &byFile } })
    {
        args.addArray ({ path ("track.wav"), "--sidechain", path ("voice.wav"), "-o", path ("preset-out.wav") });
        const auto run = runRenderer (args);
        ASSERT_EQ (run.status, 0) << run.all();
        ASSERT_TRUE ((dir / "preset-out.wav").loadFileAsData (*bytes));
    }
    // Byte-for-byte equality shows the preset holds exactly the settings it was saved from.
    EXPECT_TRUE (direct == byName);
    EXPECT_TRUE (direct == byFile);

    // Saving into a folder that does not exist fails with status 1.
    const auto nowhere = runRenderer ({ "--save-preset", path ("no/such/folder/x.nadrelpreset") });
    EXPECT_EQ (nowhere.status, 1) << nowhere.all();
}

TEST_F (RendererFiles, ADamagedHeaderCannotMakeTheRenderEndless)
{
    // A WAV whose data chunk claims about two billion bytes but holds 24000 frames: the
    // render reads what is there (plus the tail) instead of rendering hours of silence.
    juce::MemoryBlock bytes;
    ASSERT_TRUE ((dir / "track.wav").loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    // Searches from byte 12, past the RIFF header, for the data chunk and overwrites the 4-byte
    // size field that follows its id.
    for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, "data", 4) == 0)
        {
            const juce::uint32 huge = 0x7ffffff0u;
            std::memcpy (data + i + 4, &huge, 4);
            break;
        }
    ASSERT_TRUE ((dir / "claims.wav").replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = runRenderer ({ path ("claims.wav"), "-o", path ("claims-out.wav"), "--tail", "0.5" });
    ASSERT_EQ (run.status, 0) << run.all();
    const auto out = readAudio (dir / "claims-out.wav");
    ASSERT_EQ (out.size(), 2u);
    // The render stops at the 24000 real frames and adds a 0.5 s tail of 24000 more, 48000 in all.
    EXPECT_EQ (out[0].size(), track.size() + 24000u);
}

TEST_F (RendererFiles, EveryCharacterRendersTheSameTwice)
{
    // Offline renders must not depend on thread timing, Nimbus's background builder included.
    for (auto* character : { "Nimbus", "Halo", "Cumulus" })
    {
        juce::MemoryBlock first, second;
        // Identical arguments render to two different files so their bytes can be compared
        // afterwards.
        for (auto* out : { "a.wav", "b.wav" })
        {
            const auto run = runRenderer ({ path ("track.wav"), "-o", path (out), "--sidechain", path ("voice.wav"), "--tail", "1",
                                            "--set", juce::String ("reverbCharacter=") + character, "--set", "reverbType=Hall", "--set", "listen=Reverb" });
            ASSERT_EQ (run.status, 0) << run.all();
        }
        ASSERT_TRUE ((dir / "a.wav").loadFileAsData (first));
        ASSERT_TRUE ((dir / "b.wav").loadFileAsData (second));
        EXPECT_TRUE (first == second) << character;
        const auto rendered = readAudio (dir / "a.wav");
        ASSERT_EQ (rendered.size(), 2u);
        float peak = 0.0f;
        for (auto v : rendered[0])
            peak = std::max (peak, std::abs (v));
        // A peak above 0.001 in channel 0 shows the chosen character produced sound, so the two
        // renders did not merely match in silence.
        EXPECT_GT (peak, 0.001f) << character << ": the reverb was not heard";
    }
}
