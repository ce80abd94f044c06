#include "PresetChoice.h"
#include "RenderOptions.h"
#include "Renderer.h"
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
struct Run
{
    int status;
    juce::String output;
};

// Runs the built renderer as a user would.
Run runRenderer (const juce::StringArray& args)
{
    juce::ChildProcess child;
    juce::StringArray command { NADREL_RENDER_EXECUTABLE };
    command.addArray (args);
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start" };
    auto text = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return { static_cast<int> (child.getExitCode()), text };
}

ParsedOptions parse (const std::vector<const char*>& args)
{
    juce::StringArray a;
    for (auto* s : args)
        a.add (s);
    return parseRenderOptions (a);
}
} // namespace

TEST (RenderOptions, ParsesTheCommandLine)
{
    const auto p = parse ({ "in.wav", "-o", "out.wav", "--sidechain", "v.wav", "--set", "threshold=-30", "--set",
                            "focusHigh=2k", "--block", "256", "--tail", "1.5", "--readings", "r.csv", "--float" });
    ASSERT_TRUE (p.error.isEmpty()) << p.error;
    EXPECT_EQ (p.options.track.getFileName(), "in.wav");
    EXPECT_EQ (p.options.output.getFileName(), "out.wav");
    EXPECT_EQ (p.options.sidechain.getFileName(), "v.wav");
    EXPECT_EQ (p.options.readings.getFileName(), "r.csv");
    ASSERT_EQ (p.options.settings.size(), 2u);
    EXPECT_EQ (p.options.settings[0].first, "threshold");
    EXPECT_EQ (p.options.settings[1].second, "2k");
    EXPECT_EQ (p.options.blockSize, 256);
    EXPECT_DOUBLE_EQ (p.options.tailSeconds, 1.5);
    EXPECT_TRUE (p.options.floatOutput);
    EXPECT_TRUE (p.options.preset.isEmpty());

    const auto withPreset = parse ({ "in.wav", "-o", "out.wav", "--set", "mix=50", "--preset", "Far Away", "--set", "depth=20" });
    ASSERT_TRUE (withPreset.error.isEmpty()) << withPreset.error;
    EXPECT_EQ (withPreset.options.preset, "Far Away");
    EXPECT_EQ (withPreset.options.settingsBeforePreset, 1u);
}

TEST (RenderOptions, RefusesBadCommandLines)
{
    const std::vector<std::vector<const char*>> bad = {
        { "in.wav" },                                   // no output
        { "-o", "out.wav" },                            // no track
        { "a.wav", "b.wav", "-o", "out.wav" },          // two tracks
        { "in.wav", "-o" },                             // missing value
        { "in.wav", "-o", "out.wav", "--block", "0" },  //
        { "in.wav", "-o", "out.wav", "--block", "x" },  //
        { "in.wav", "-o", "out.wav", "--tail", "-1" },  //
        { "in.wav", "-o", "out.wav", "--set", "depth" }, // no '='
        { "in.wav", "-o", "out.wav", "--frobnicate" },
        { "in.wav", "-o", "out.wav", "--preset" },
        { "in.wav", "-o", "out.wav", "--preset", "A", "--preset", "B" },
    };
    for (const auto& args : bad)
        EXPECT_FALSE (parse (args).error.isEmpty());
}

class RendererFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        track = sine (440.0, 48000.0, 24000, 0.5f);
        ASSERT_TRUE (writeWav (dir / "track.wav", { track, track }, 48000.0, 24));
        ASSERT_TRUE (writeWav (dir / "voice.wav", { noise (12000, 0.3f) }, 48000.0, 16));
        ASSERT_TRUE (writeWav (dir / "voice44.wav", { noise (12000, 0.3f) }, 44100.0, 16));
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
    const Case cases[] = {
        { { path ("track.wav"), "-o", path ("out.wav"), "--set", "loudness=3" }, 2, "unknown parameter" },
        { { path ("track.wav"), "-o", path ("out.wav"), "--set", "depth=lots" }, 2, "Depth" },
        { { path ("track.wav"), "-o", path ("out.wav"), "--set", "reverbType=Cathedral" }, 2, "Chamber" },
        { { path ("track.wav"), "-o", path ("out.wav"), "--set", "bypass=maybe" }, 2, "on, off" },
        { { path ("track.wav"), "-o", path ("track.wav") }, 2, "overwrite" },
        { { path ("missing.wav"), "-o", path ("out.wav") }, 1, "no such file" },
        { { path ("quad.wav"), "-o", path ("out.wav") }, 1, "4 channels" },
        { { path ("track.wav"), "-o", path ("out.wav"), "--sidechain", path ("voice44.wav") }, 1, "44100" },
        { { "--bogus" }, 2, "unknown option" },
    };

    for (const auto& c : cases)
    {
        const auto run = runRenderer (c.args);
        EXPECT_EQ (run.status, c.status) << c.args.joinIntoString (" ") << "\n" << run.output;
        EXPECT_TRUE (run.output.contains (c.mentions)) << run.output;
        EXPECT_FALSE ((dir / "out.wav").exists());
    }
    EXPECT_EQ (dir.folder.findChildFiles (juce::File::findFiles, false).size(), 4) << "no temporary files left behind";
}

TEST_F (RendererFiles, RenderKeepsFormatAndLengthAndPassesAQuietTrackThrough)
{
    const auto run = runRenderer ({ path ("track.wav"), "-o", path ("out.wav"), "--tail", "0.25", "--readings", path ("r.csv") });
    ASSERT_EQ (run.status, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("x real time"));

    double rate = 0.0;
    int bits = 0;
    const auto out = readAudio (dir / "out.wav", &rate, &bits);
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (bits, 24);
    ASSERT_EQ (out[0].size(), track.size() + 12000u);
    for (size_t i = 0; i < track.size(); ++i)
        ASSERT_NEAR (out[0][i], track[i], 1.0f / 4000000.0f) << i; // 24-bit quantisation

    // One readings row per 10 ms of audio.
    const auto rows = juce::StringArray::fromLines ((dir / "r.csv").loadFileAsString().trim());
    EXPECT_EQ (rows[0], "time_s,sidechain_level_db,duck,input_peak,output_peak,auto_threshold_db,auto_gain_db,sidechain_active");
    EXPECT_EQ (rows.size(), 1 + 75);
    EXPECT_TRUE (rows[1].startsWith ("0.010,"));
}

TEST_F (RendererFiles, FailedRenderLeavesTheOldOutputUntouched)
{
    const juce::File out = dir / "out.wav";
    ASSERT_TRUE (out.replaceWithText ("precious"));
    const auto run = runRenderer ({ path ("track.wav"), "-o", out.getFullPathName(), "--set", "depth=lots" });
    EXPECT_EQ (run.status, 2);
    EXPECT_EQ (out.loadFileAsString(), "precious");
}

TEST_F (RendererFiles, SetTakesHostTextAndListShowsEveryParameter)
{
    RenderOptions o;
    o.track = dir / "track.wav";
    o.output = dir / "float.wav";
    o.floatOutput = true;
    o.tailSeconds = 0.0;
    o.settings = { { "threshold", Format::minus + "30 dB" }, { "focusHigh", "2k" }, { "reverbType", "hall" }, { "bypass", "on" } };
    const auto result = render (o);
    ASSERT_EQ (result.exitCode, 0) << result.error;
    int bits = 0;
    readAudio (o.output, nullptr, &bits);
    EXPECT_EQ (bits, 32);

    const auto run = runRenderer ({ "--list-parameters" });
    ASSERT_EQ (run.status, 0);
    const auto lines = juce::StringArray::fromLines (run.output.trim());
    ASSERT_EQ (lines.size(), 19);
    EXPECT_EQ (lines[0], "depth\tDepth\t0 %" " to 100 %\t62\t62 %");
    EXPECT_TRUE (lines[8].startsWith ("reverbType\tReverb Type\tRoom|Chamber|Hall\tRoom\tRoom"));
}

TEST (RenderOptions, RefusesArgumentsThatAreNotUtf8)
{
    // The shell builds an argument with a three-byte UTF-8 sequence cut short (0xE3 '%').
    const auto command = std::string ("\"") + NADREL_RENDER_EXECUTABLE + "\" \"$(printf 'x\\343%%')\" -o out.wav 2>&1";
    auto* pipe = popen (command.c_str(), "r");
    ASSERT_NE (pipe, nullptr);
    std::string output;
    char chunk[256];
    while (fgets (chunk, sizeof (chunk), pipe) != nullptr)
        output += chunk;
    const auto status = pclose (pipe);
    EXPECT_EQ (WEXITSTATUS (status), 2);
    EXPECT_NE (output.find ("not valid UTF-8"), std::string::npos) << output;
}

class RenderPresets : public RendererFiles
{
protected:
    void SetUp() override
    {
        RendererFiles::SetUp();
        NadrelProcessor author;
        author.parameters.getParameter (ParamId::carve)->setValueNotifyingHost (0.77f);
        ASSERT_TRUE (author.stateManager.saveUserPreset ("My Carve"));
        ASSERT_TRUE (home.presetFolder().getChildFile ("My Carve.nadrelpreset").copyFileTo (dir / "elsewhere.nadrelpreset"));
    }

    float plain (NadrelProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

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
    const Case cases[] = {
        { "Far Away", {}, 0, "Far Away", 90.0f, 30.0f, 100.0f },
        { "far away", { { "mix", "50" }, { "depth", "20" } }, 1, "Far Away", 20.0f, 30.0f, 100.0f },
        { "My Carve", { { "depth", "40" } }, 0, "My Carve", 40.0f, 77.0f, 100.0f },
        { (dir / "elsewhere.nadrelpreset").getFullPathName(), {}, 0, "elsewhere", 62.0f, 77.0f, 100.0f },
    };
    for (const auto& c : cases)
    {
        NadrelProcessor processor;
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
    for (const auto& [preset, shown] : { std::pair<juce::String, const char*> { "Tight Duck", "preset Tight Duck" },
                                         { "My Carve", "preset My Carve" },
                                         { path ("elsewhere.nadrelpreset"), "preset elsewhere" } })
    {
        const auto run = runRenderer ({ path ("track.wav"), "-o", path ("out.wav"), "--tail", "0", "--preset", preset, "--set", "depth=10" });
        EXPECT_EQ (run.status, 0) << run.output;
        EXPECT_TRUE (run.output.contains (shown)) << run.output;
    }

    ASSERT_TRUE ((dir / "junk.nadrelpreset").replaceWithText ("<NadrelPreset"));
    const auto junk = runRenderer ({ path ("track.wav"), "-o", path ("junk.wav"), "--preset", path ("junk.nadrelpreset") });
    EXPECT_EQ (junk.status, 1) << junk.output;
    EXPECT_TRUE (junk.output.contains ("cannot read a Nadrel preset")) << junk.output;

    const auto unknown = runRenderer ({ path ("track.wav"), "-o", path ("nothing.wav"), "--preset", "Very Far" });
    EXPECT_EQ (unknown.status, 2);
    for (auto* name : { "unknown preset \"Very Far\"", "Default, Vocal Space, Gentle Push, Far Away, Tight Duck", "My Carve" })
        EXPECT_TRUE (unknown.output.contains (name)) << unknown.output;
    EXPECT_FALSE ((dir / "nothing.wav").exists());
    EXPECT_FALSE ((dir / "junk.wav").exists());
}

TEST_F (RendererFiles, ADamagedHeaderCannotMakeTheRenderEndless)
{
    // A WAV whose data chunk claims about two billion bytes but holds 24000 frames: the
    // render reads what is there (plus the tail) instead of rendering hours of silence.
    juce::MemoryBlock bytes;
    ASSERT_TRUE ((dir / "track.wav").loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, "data", 4) == 0)
        {
            const juce::uint32 huge = 0x7ffffff0u;
            std::memcpy (data + i + 4, &huge, 4);
            break;
        }
    ASSERT_TRUE ((dir / "claims.wav").replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = runRenderer ({ path ("claims.wav"), "-o", path ("claims-out.wav"), "--tail", "0.5" });
    ASSERT_EQ (run.status, 0) << run.output;
    const auto out = readAudio (dir / "claims-out.wav");
    ASSERT_EQ (out.size(), 2u);
    // The bound counts the header's bytes as audio too: at most a few frames of silence more.
    EXPECT_GE (out[0].size(), track.size() + 24000u);
    EXPECT_LE (out[0].size(), track.size() + 24000u + 32u);
}

TEST_F (RendererFiles, EveryCharacterRendersTheSameTwice)
{
    // Offline renders must not depend on thread timing, Nimbus's background builder included.
    for (auto* character : { "Nimbus", "Halo", "Cumulus" })
    {
        juce::MemoryBlock first, second;
        for (auto* out : { "a.wav", "b.wav" })
        {
            const auto run = runRenderer ({ path ("track.wav"), "-o", path (out), "--sidechain", path ("voice.wav"), "--tail", "1",
                                            "--set", juce::String ("reverbCharacter=") + character, "--set", "reverbType=Hall", "--set", "listen=Reverb" });
            ASSERT_EQ (run.status, 0) << run.output;
        }
        ASSERT_TRUE ((dir / "a.wav").loadFileAsData (first));
        ASSERT_TRUE ((dir / "b.wav").loadFileAsData (second));
        EXPECT_TRUE (first == second) << character;
        const auto rendered = readAudio (dir / "a.wav");
        ASSERT_EQ (rendered.size(), 2u);
        float peak = 0.0f;
        for (auto v : rendered[0])
            peak = std::max (peak, std::abs (v));
        EXPECT_GT (peak, 0.001f) << character << ": the reverb was not heard";
    }
}
