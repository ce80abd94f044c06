// The renderer with real files: every format in and out, sample depths, a sidechain at another
// rate, clipping, batches, loudness, the tail and the summary's warnings.
#include "Batch.h"
#include "InputFiles.h"
#include "Loudness.h"
#include "RenderRun.h"
#include "Renderer.h"
#include "support/AudioFiles.h"
#include "support/ProcessorHarness.h"
#include "support/ScopedHome.h"

#include <sndfile.h>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
// The rate at which the test fixtures are generated and written.
constexpr double rate = 48000.0;

// Writes a file through libsndfile in any format it writes (the test's own fixtures).
bool writeFile (const juce::File& file, const std::vector<std::vector<float>>& channels, int format, int sampleRate = 48000)
{
    // channels must hold at least one channel, and every channel must be as long as channels[0];
    // the file's channel count is the number of vectors.
    SF_INFO info {};
    info.samplerate = sampleRate;
    info.channels = static_cast<int> (channels.size());
    info.format = format;
    auto* handle = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    if (handle == nullptr)
        return false;
    // libsndfile takes frames interleaved: for two channels, L0 R0 L1 R1 and so on.
    std::vector<float> interleaved;
    for (size_t i = 0; i < channels[0].size(); ++i)
        for (const auto& channel : channels)
            interleaved.push_back (channel[i]);
    const auto frames = static_cast<sf_count_t> (channels[0].size());
    // A short write counts as failure, but the handle is still closed; true needs both the full
    // write and a clean close.
    const bool ok = sf_writef_float (handle, interleaved.data(), frames) == frames;
    return sf_close (handle) == 0 && ok;
}

// Largest absolute sample over all channels, 0 for a file with no samples.
float peakOf (const Decoded& d)
{
    float peak = 0.0f;
    for (const auto& channel : d.channels)
        for (auto v : channel)
            peak = std::max (peak, std::abs (v));
    return peak;
}

// Bursts of noise, like words with pauses, at any rate.
std::vector<float> speech (double sampleRate, double seconds)
{
    // Length truncates: 0.25 s at 48 kHz is 12000 samples.
    const auto length = static_cast<size_t> (seconds * sampleRate);
    auto voice = noise (static_cast<int> (length), 0.4f, 7);
    for (size_t i = 0; i < length; ++i)
    {
        const auto t = static_cast<double> (i) / sampleRate;
        // Silences the last 0.4 s of every second, so 0.6 s of sound alternates with 0.4 s of
        // pause; sample 30000 at 48 kHz (0.625 s) is silenced, and a clip of 0.6 s or less keeps
        // all its sound.
        if (std::fmod (t, 1.0) > 0.6)
            voice[i] = 0.0f;
    }
    return voice;
}

// Each test gets its own HOME and scratch folder; home is declared first, so HOME is redirected
// before the scratch folder exists, and renderer processes started by the test inherit it.
class RenderFiles : public ::testing::Test
{
protected:
    // Full path of a name in the scratch folder, as passed on the renderer's command line.
    juce::String path (const char* name) const { return (dir / name).getFullPathName(); }

    ScopedHome home;
    ScratchFolder dir;
};
} // namespace

TEST_F (RenderFiles, ReadsEveryFormatAndWritesTheFormatItsNameAsks)
{
    // Inputs made by ffmpeg, an encoder of its own, with the tags a user's files have.
    const auto bed = sine (440.0, rate, 24000, 0.5f);
    // The 16-bit stereo source that every input format is converted from.
    ASSERT_TRUE (writeWav (dir / "source.wav", { bed, bed }, rate, 16));
    struct Input
    {
        const char* name;
        juce::StringArray codec;
        bool lossy;
        bool hasArtist; // libsndfile reads no artist from AIFF
    };
    // Empty codec arguments leave ffmpeg to pick the encoder from the output's extension.
    const Input inputs[] = {
        { "in.wav", { "-c:a", "pcm_s16le" }, false, true },  { "in.aiff", { "-c:a", "pcm_s24be" }, false, false },
        { "in.flac", {}, false, true },                       { "in.ogg", { "-c:a", "libvorbis" }, true, true },
        { "in.opus", { "-c:a", "libopus", "-b:a", "128k" }, true, true }, { "in.mp3", { "-b:a", "192k" }, true, true },
    };
    for (const auto& input : inputs)
    {
        SCOPED_TRACE (input.name);
        // Each input carries a title and an artist tag, so the output can be checked for both.
        juce::StringArray args { "-i", path ("source.wav"), "-metadata", "title=Bed Title", "-metadata", "artist=Some Artist" };
        args.addArray (input.codec);
        args.add (path (input.name));
        ASSERT_TRUE (ffmpeg (args));

        const auto out = dir.folder.getChildFile (juce::String (input.name) + ".wav");
        // --tail 0 keeps the output at the input's length, so lossless inputs must come back with
        // exactly as many frames as the source.
        const auto run = runRenderer ({ path (input.name), "-o", out.getFullPathName(), "--tail", "0" });
        ASSERT_EQ (run.status, 0) << run.all();
        const auto decoded = decode (out);
        ASSERT_EQ (decoded.channels.size(), 2u);
        EXPECT_EQ (decoded.sampleRate, 48000);
        EXPECT_EQ (decoded.tag (SF_STR_TITLE), "Bed Title");
        EXPECT_EQ (decoded.tag (SF_STR_ARTIST), input.hasArtist ? "Some Artist" : "");
        // The track passes through (no sidechain): the tone at its level, all of it.
        EXPECT_NEAR (levelDb (decoded.channels[0], 4800, 9600), levelDb (bed, 4800, 9600), input.lossy ? 0.5 : 0.01);
        if (! input.lossy)
        {
            EXPECT_EQ (decoded.frames(), bed.size());
        }
        else
        {
            // Lossy codecs may pad or trim the ends, so their length need only be within 2000
            // frames of 24000.
            EXPECT_NEAR (static_cast<double> (decoded.frames()), static_cast<double> (bed.size()), 2000.0);
        }
    }

    struct Output
    {
        const char* name;
        const char* header;
        Depth depth; // for the lossless ones: the 16-bit track's depth
        bool keepsArtist;
    };
    const Output outputs[] = {
        { "out.wav", "wav", Depth::int16, true },      { "out.aif", "aiff", Depth::int16, false },
        { "out.flac", "flac", Depth::int16, true },    { "out.ogg", "vorbis", Depth::float32, true },
        { "out.opus", "opus", Depth::float32, true },  { "out.mp3", "mp3", Depth::float32, true },
    };
    for (const auto& output : outputs)
    {
        SCOPED_TRACE (output.name);
        // Every output is rendered from the same 16-bit WAV; only the output name decides the
        // format.
        const auto run = runRenderer ({ path ("in.wav"), "-o", path (output.name), "--tail", "0" });
        ASSERT_EQ (run.status, 0) << run.all();
        // Read from the file's header rather than its name, so the check covers the format
        // actually written.
        EXPECT_EQ (formatFromHeader (dir / output.name), output.header);
        const auto decoded = decode (dir / output.name);
        ASSERT_EQ (decoded.channels.size(), 2u);
        EXPECT_EQ (decoded.sampleRate, 48000);
        EXPECT_NEAR (levelDb (decoded.channels[1], 4800, 9600), levelDb (bed, 4800, 9600), 0.5);
        EXPECT_EQ (decoded.tag (SF_STR_TITLE), "Bed Title");
        if (output.keepsArtist)
        {
            EXPECT_EQ (decoded.tag (SF_STR_ARTIST), "Some Artist");
        }
        // Rows marked float32 are the lossy formats, whose depth is not checked; the lossless ones
        // must keep the track's 16 bits.
        if (output.depth != Depth::float32)
        {
            EXPECT_EQ (decoded.depth, output.depth);
        }
    }

    // Lossy quality: a higher MP3 bitrate makes a larger file, and Opus needs 48 kHz.
    ASSERT_EQ (runRenderer ({ path ("in.wav"), "-o", path ("low.mp3"), "--quality", "64" }).status, 0);
    // The 64 kbit/s file must be under half the size of out.mp3, which was rendered above at the
    // default quality.
    EXPECT_LT ((dir / "low.mp3").getSize() * 2, (dir / "out.mp3").getSize());
    // Half a second of tone at 44.1 kHz, to see Opus output resampled to 48 kHz.
    ASSERT_TRUE (writeWav (dir / "in44.wav", { sine (440.0, 44100.0, 22050, 0.5f) }, 44100.0, 16));
    const auto opus44 = runRenderer ({ path ("in44.wav"), "-o", path ("in44.opus") });
    ASSERT_EQ (opus44.status, 0) << opus44.all();
    EXPECT_TRUE (opus44.out.contains ("48000 Hz (resampled from 44100 Hz)")) << opus44.out;
    // The 22050 frames become 24000 at 48 kHz; the expected length is 24000 + 0.118 × 48000 =
    // 29664 frames, within 1000.
    EXPECT_NEAR (static_cast<double> (decode (dir / "in44.opus").frames()), 24000.0 + 0.118 * 48000.0, 1000.0);
}

TEST_F (RenderFiles, SampleDepthsRoundTripAndFollowTheOutputFormat)
{
    // A track at each depth comes back at the same depth, sample for sample (bypassed).
    const auto tone = sine (997.0, rate, 9600, 0.7f);
    struct Case
    {
        int format;
        const char* output;
        std::vector<const char*> extra;
        Depth expected;
        float tolerance; // one step of the written depth
    };
    // Cases that keep the input's depth expect identical samples, apart from 32-bit PCM; float
    // into FLAC becomes 24-bit within 2^-23, and a 24-bit track asked for 16 bits is held within
    // 2^-15.
    const Case cases[] = {
        { SF_FORMAT_WAV | SF_FORMAT_PCM_16, "d16.wav", {}, Depth::int16, 0.0f },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_24, "d24.wav", {}, Depth::int24, 0.0f },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_32, "d32.wav", {}, Depth::int32, 1.0f / 16777216.0f },
        { SF_FORMAT_WAV | SF_FORMAT_FLOAT, "dfloat.wav", {}, Depth::float32, 0.0f },
        { SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "d24.aiff", {}, Depth::int24, 0.0f },
        { SF_FORMAT_WAV | SF_FORMAT_FLOAT, "float-to.flac", {}, Depth::int24, 1.0f / 8388608.0f }, // nearest FLAC holds
        { SF_FORMAT_WAV | SF_FORMAT_PCM_24, "asked16.flac", { "--bits", "16" }, Depth::int16, 1.0f / 32768.0f },
        { SF_FORMAT_WAV | SF_FORMAT_PCM_16, "asked-float.wav", { "--float" }, Depth::float32, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.output);
        // Every input name ends in .src, so the renderer cannot take the input format from the
        // file name.
        const auto input = dir.folder.getChildFile (juce::String ("in-") + c.output + ".src");
        ASSERT_TRUE (writeFile (input, { tone }, c.format));
        // The reference is the input as decoded, so quantisation when writing it does not count
        // against the render.
        const auto written = decode (input);
        // Bypass keeps processing out of the samples, so any difference comes from reading and
        // writing.
        juce::StringArray args { input.getFullPathName(), "-o", path (c.output), "--tail", "0", "--set", "bypass=on" };
        for (auto* e : c.extra)
            args.add (e);
        const auto run = runRenderer (args);
        ASSERT_EQ (run.status, 0) << run.all();
        const auto out = decode (dir / c.output);
        EXPECT_EQ (out.depth, c.expected);
        ASSERT_EQ (out.frames(), written.frames());
        float worst = 0.0f;
        // Largest absolute difference on the one channel, sample by sample.
        for (size_t i = 0; i < out.frames(); ++i)
            worst = std::max (worst, std::abs (out.channels[0][i] - written.channels[0][i]));
        EXPECT_LE (worst, c.tolerance);
    }
}

TEST_F (RenderFiles, AVoiceAtAnotherRateDucksAsOneAtTheTracksRate)
{
    // The same speech at 48 kHz and converted to 44.1 kHz by sox: both must move the track
    // back alike (within 0.5 dB over every 50 ms of the render).
    const auto bed = sine (220.0, rate, 4 * 48000, 0.5f);
    ASSERT_TRUE (writeWav (dir / "bed.wav", { bed, bed }, rate, 24));
    ASSERT_TRUE (writeWav (dir / "voice48.wav", { speech (rate, 3.0) }, rate, 24));
    // sox runs through the shell; the single quotes keep each scratch path as one argument.
    ASSERT_EQ (std::system (("sox '" + path ("voice48.wav") + "' -r 44100 '" + path ("voice44.wav") + "'").toRawUTF8()), 0);

    for (const auto* voice : { "voice48.wav", "voice44.wav" })
    {
        const auto run = runRenderer ({ path ("bed.wav"), "--sidechain", path (voice), "-o", path ((juce::String ("out-") + voice).toRawUTF8()),
                                        "--tail", "0" });
        ASSERT_EQ (run.status, 0) << run.all();
        // Only the 44.1 kHz voice is reported as resampled.
        EXPECT_EQ (run.out.contains ("resampled from 44100 Hz to 48000 Hz"), juce::String (voice) == "voice44.wav") << run.out;
    }
    const auto a = decode (dir / "out-voice48.wav");
    const auto b = decode (dir / "out-voice44.wav");
    ASSERT_EQ (a.frames(), b.frames());
    double worst = 0.0, deepest = 0.0;
    // Steps of 2400 frames are 50 ms at 48 kHz; a last partial step is left out.
    for (size_t from = 0; from + 2400 <= a.frames(); from += 2400)
    {
        // worst is the largest level difference between the two renders over any 50 ms; deepest is
        // the largest reduction of the 48 kHz render below the dry bed.
        worst = std::max (worst, std::abs (levelDb (a.channels[0], from, 2400) - levelDb (b.channels[0], from, 2400)));
        deepest = std::max (deepest, levelDb (bed, from, 2400) - levelDb (a.channels[0], from, 2400));
    }
    EXPECT_GT (deepest, 3.0) << "the voice must move the track back";
    EXPECT_LE (worst, 0.5);

    // The conversion keeps time: a click at 1 s in a 44.1 kHz file lands at 1 s at 48 kHz.
    std::vector<float> click (88200, 0.0f);
    // Sample 44100 is 1 s at 44.1 kHz, so after conversion the click belongs at frame 48000.
    click[44100] = 1.0f;
    ASSERT_TRUE (writeWav (dir / "click44.wav", { click }, 44100.0, 24));
    // Opens the track and sidechain as the renderer does; the sidechain reader delivers frames at
    // the track's 48 kHz.
    auto inputs = InputFiles::open (dir / "bed.wav", dir / "click44.wav");
    ASSERT_EQ (inputs.exitCode, 0) << inputs.error;
    // 96000 frames, 2 s at 48 kHz, covers the whole 2-second click file.
    std::vector<float> converted (96000);
    float* pointers[] = { converted.data() };
    inputs.sidechain->read (pointers, 96000);
    // The loudest sample by magnitude marks where the click landed.
    const auto loudest = std::max_element (converted.begin(), converted.end(), [] (float x, float y) { return std::abs (x) < std::abs (y); });
    EXPECT_NEAR (static_cast<double> (loudest - converted.begin()), 48000.0, 1.0);
}

TEST_F (RenderFiles, ClippingIsCountedAndSaidButTheRenderSucceeds)
{
    // A 0.95 sine raised 3 dB by output=+3 peaks near 0.95 × 1.413 = 1.34, beyond full scale.
    const auto loud = sine (440.0, rate, 24000, 0.95f);
    ASSERT_TRUE (writeWav (dir / "loud.wav", { loud, loud }, rate, 16));
    const juce::StringArray common { path ("loud.wav"), "--tail", "0", "--set", "output=+3" };

    auto floatArgs = common;
    floatArgs.addArray ({ "-o", path ("loud-float.wav"), "--float" });
    const auto asFloat = runRenderer (floatArgs);
    ASSERT_EQ (asFloat.status, 0) << asFloat.all();
    EXPECT_FALSE (asFloat.err.contains ("beyond full scale")) << "a float file holds them";
    // Counts samples beyond ±1 in the float render; the 16-bit render must report exactly this
    // number as clipped.
    juce::int64 beyond = 0;
    for (const auto& channel : decode (dir / "loud-float.wav").channels)
        for (auto v : channel)
            beyond += std::abs (v) > 1.0f ? 1 : 0;
    // The clipping checks below mean nothing unless many samples go over.
    ASSERT_GT (beyond, 1000);

    auto fixedArgs = common;
    fixedArgs.addArray ({ "-o", path ("loud.wav.16.wav") });
    const auto fixed = runRenderer (fixedArgs);
    EXPECT_EQ (fixed.status, 0) << fixed.all();
    EXPECT_TRUE (fixed.err.contains ("warning: " + juce::String (beyond) + " samples beyond full scale were clipped in the 16-bit WAV output"))
        << fixed.err << " (expected " << beyond << ")";
    EXPECT_TRUE (fixed.err.contains ("--float")) << fixed.err;
    EXPECT_TRUE (fixed.err.contains ("--set output=")) << fixed.err;
    EXPECT_NEAR (peakOf (decode (dir / "loud.wav.16.wav")), 1.0f, 1.0e-4f) << "clipped, never wrapped";
}

TEST_F (RenderFiles, BatchRendersEveryReadableTrackAndNamesTheOneThatFailed)
{
    const auto bed = sine (330.0, rate, 12000, 0.3f);
    ASSERT_TRUE (writeWav (dir / "one.wav", { bed, bed }, rate, 16));
    ASSERT_TRUE (writeFile (dir / "two.flac", { bed }, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE ((dir / "broken.wav").replaceWithText ("not audio at all"));
    ASSERT_TRUE (writeWav (dir / "voice.wav", { speech (rate, 0.25) }, rate, 16));

    // Outputs go into the out/ folder as FLAC, whatever the input format; broken.wav sits between
    // the two readable tracks.
    const auto run = runRenderer ({ path ("one.wav"), path ("broken.wav"), path ("two.flac"), "--sidechain", path ("voice.wav"), "-o",
                                    path ("out") + "/", "-j", "2", "--format", "flac", "--readings", path ("readings") + "/" });
    // Exit status 1 because one track failed, although the other two were rendered.
    EXPECT_EQ (run.status, 1) << run.all();
    EXPECT_TRUE (run.err.contains ("broken.wav: cannot read audio from track")) << run.err;
    EXPECT_TRUE (run.err.contains ("1 of 3 tracks failed: " + path ("broken.wav"))) << run.err;
    // Only the two readable tracks produce files: one.flac from the WAV, and two.flac, which stays
    // mono.
    const auto written = (dir / "out").findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_EQ (written.size(), 2);
    EXPECT_EQ (formatFromHeader (dir / "out/one.flac"), "flac");
    EXPECT_EQ (decode (dir / "out/two.flac").channels.size(), 1u);
    // A readings file per track, named after the track, goes into the --readings folder.
    EXPECT_TRUE ((dir / "readings/one.csv").existsAsFile());
    EXPECT_FALSE ((dir / "out/broken.flac").exists());
}

TEST_F (RenderFiles, BatchThreadsRenderAsOneAtATime)
{
    // Tracks rendered side by side on their own threads come out bit for bit as rendered one
    // after the other; reports arrive on the calling thread.
    RenderOptions options;
    // The sidechain path is set here and the file is written just below, before any render starts.
    options.sidechain = dir / "voice.wav";
    options.settings = { { "reverbCharacter", "Nimbus" } };
    options.tailSeconds = 0.1;
    ASSERT_TRUE (writeWav (options.sidechain, { speech (rate, 0.25) }, rate, 16));
    for (int i = 0; i < 3; ++i)
    {
        const auto file = dir.folder.getChildFile ("t" + juce::String (i) + ".wav");
        const auto tone = sine (200.0 + 100.0 * i, rate, 12000, 0.4f);
        ASSERT_TRUE (writeWav (file, { tone, tone }, rate, 24));
        options.tracks.push_back (file);
    }
    options.outputIsFolder = true;

    const auto caller = std::this_thread::get_id();
    // The same options are rendered twice, with 3 threads into together/ and with 1 into apart/,
    // then compared file by file.
    for (const auto& [folder, threads] : { std::pair<const char*, int> { "together", 3 }, { "apart", 1 } })
    {
        options.output = dir / folder;
        int reports = 0;
        // The report callback checks each outcome, checks that it runs on the test's own thread,
        // and counts the reports.
        const auto status = Batch::run (options, planJobs (options).jobs, threads, [&] (const JobFiles&, const RenderResult& outcome) {
            EXPECT_EQ (outcome.exitCode, 0) << outcome.error;
            EXPECT_EQ (std::this_thread::get_id(), caller);
            ++reports;
        });
        EXPECT_EQ (status, 0);
        EXPECT_EQ (reports, 3);
    }
    for (const auto* name : { "t0.wav", "t1.wav", "t2.wav" })
    {
        juce::MemoryBlock together, apart;
        ASSERT_TRUE (dir.folder.getChildFile ("together").getChildFile (name).loadFileAsData (together));
        ASSERT_TRUE (dir.folder.getChildFile ("apart").getChildFile (name).loadFileAsData (apart));
        // Byte-for-byte equality of the whole files, header included.
        EXPECT_TRUE (together == apart) << name;
    }
}

TEST_F (RenderFiles, LoudnessOfAReferenceTone)
{
    // A 1 kHz sine peaking at -20 dBFS measures -20 LUFS in stereo (EBU Tech 3341), and 3 dB
    // less as one channel.
    const auto amplitude = static_cast<float> (std::pow (10.0, -20.0 / 20.0));
    const auto tone = sine (1000.0, rate, 10 * 48000, amplitude);
    // Stereo measures -20 LUFS; one channel of the same tone is 3.01 dB lower, -23.01.
    for (const auto& [channels, expected] : { std::pair<size_t, double> { 2, -20.0 }, { 1, -23.01 } })
    {
        LoudnessMeter meter (static_cast<int> (channels), rate);
        // Every channel pointer aims at the same buffer, so the channels are identical.
        std::vector<const float*> pointers (channels, tone.data());
        meter.add (pointers.data(), static_cast<int> (tone.size()));
        EXPECT_NEAR (meter.integratedLufs(), expected, 0.1) << channels;
        // The sine's true peak must read its -20 dB amplitude within 0.2 dB in both layouts.
        EXPECT_NEAR (meter.truePeakDb(), -20.0, 0.2) << channels;
    }

    ASSERT_TRUE (writeWav (dir / "tone.wav", { tone, tone }, rate, 24));
    // Bypassed, so the summary's input and output loudness are both the tone's -20 LUFS.
    const auto run = runRenderer ({ path ("tone.wav"), "-o", path ("tone-out.wav"), "--set", "bypass=on" });
    ASSERT_EQ (run.status, 0) << run.all();
    EXPECT_TRUE (run.out.contains ("input     -20.0 LUFS, true peak -20.0 dBTP")) << run.out;
    EXPECT_TRUE (run.out.contains ("output    -20.0 LUFS")) << run.out;
}

TEST_F (RenderFiles, DefaultTailEndsWhenTheOutputHasDiedAway)
{
    // Silence at the end: the tail is the pre-delay plus 100 ms of quiet. A reverb ringing
    // at the end: the tail lasts until it has stayed below -96 dBFS for 100 ms.
    auto bed = sine (220.0, rate, 48000, 0.5f);
    // Frames 36000 onward, the last 0.25 s of the second, are silent.
    std::fill (bed.begin() + 36000, bed.end(), 0.0f);
    ASSERT_TRUE (writeWav (dir / "ends-quiet.wav", { bed, bed }, rate, 24));
    const auto quiet = runRenderer ({ path ("ends-quiet.wav"), "-o", path ("quiet-out.wav"), "--set", "preDelay=30" });
    ASSERT_EQ (quiet.status, 0) << quiet.all();
    // The input's 48000 frames, plus 30 ms of pre-delay (1440 frames), plus 100 ms of quiet (4800
    // frames): 54240 in all.
    EXPECT_EQ (decode (dir / "quiet-out.wav").frames(), 48000u + 1440u + 4800u);

    const auto loud = sine (220.0, rate, 48000, 0.5f);
    ASSERT_TRUE (writeWav (dir / "rings.wav", { loud, loud }, rate, 24));
    ASSERT_TRUE (writeWav (dir / "voice.wav", { noise (48000, 0.4f) }, rate, 24));
    // A large hall, so the output is still ringing when the input ends.
    const auto ringing = runRenderer ({ path ("rings.wav"), "--sidechain", path ("voice.wav"), "-o", path ("ring-out.wav"), "--set",
                                        "reverbType=Hall", "--set", "reverbSize=100" });
    ASSERT_EQ (ringing.status, 0) << ringing.all();
    const auto out = decode (dir / "ring-out.wav");
    // The frames added after the 1-second input.
    const auto tail = out.frames() - 48000u;
    EXPECT_GT (tail, 24000u) << "a hall rings for more than half a second";
    EXPECT_LT (tail, 5u * 48000u) << "and has died away before the plug-in's 5 s tail";
    // -96 dBFS as amplitude: 10^(-96/20), about 1.6e-5.
    const auto floor = static_cast<float> (std::pow (10.0, -96.0 / 20.0));
    float lastStretch = 0.0f;
    // The last 4800 frames, 100 ms, must all be below the floor on every channel.
    for (const auto& channel : out.channels)
        for (size_t i = out.frames() - 4800; i < out.frames(); ++i)
            lastStretch = std::max (lastStretch, std::abs (channel[i]));
    EXPECT_LT (lastStretch, floor);
    float before = 0.0f;
    // The frame just before that stretch must reach the floor on some channel, so the tail stops
    // as soon as 100 ms of quiet have passed.
    for (const auto& channel : out.channels)
        before = std::max (before, std::abs (channel[out.frames() - 4801]));
    EXPECT_GE (before, floor) << "the tail ends as soon as the quiet has lasted 100 ms";
}

TEST_F (RenderFiles, SummaryTellsWhatReallyHappened)
{
    const auto bed = sine (220.0, rate, 24000, 0.5f);
    ASSERT_TRUE (writeWav (dir / "bed.wav", { bed, bed }, rate, 24));
    ASSERT_TRUE (writeWav (dir / "voice.wav", { noise (24000, 0.4f) }, rate, 24));
    ASSERT_TRUE (writeWav (dir / "silent.wav", { std::vector<float> (24000, 0.0f) }, rate, 24));

    struct Case
    {
        juce::StringArray extra;
        bool moves;          // the summary's largest distance is above 0
        const char* shown;   // in the summary
        const char* warning; // on stderr; empty for none
    };
    // Bypass, a silent sidechain and the track as its own sidechain all leave the track unmoved;
    // only the plain voice and the voice with reverb settings move it.
    const Case cases[] = {
        { { "--sidechain", path ("voice.wav") }, true, "sidechain voice.wav", "" },
        { { "--sidechain", path ("voice.wav"), "--set", "bypass=on" }, false, "largest 0 %", "" },
        { {}, false, "sidechain none", "no --sidechain given" },
        { { "--sidechain", path ("silent.wav") }, false, "largest 0 %", "the sidechain silent.wav is silent" },
        { { "--sidechain", path ("bed.wav") }, false, "largest 0 %", "the sidechain bed.wav is the track itself" },
        { { "--sidechain", path ("voice.wav"), "--set", "reverbCharacter=Halo", "--set", "reverbType=Hall" }, true, "reverb    Halo, Hall, size 45 %", "" },
    };
    for (const auto& c : cases)
    {
        juce::StringArray args { path ("bed.wav"), "-o", path ("summary.wav"), "--tail", "0" };
        args.addArray (c.extra);
        const auto run = runRenderer (args);
        ASSERT_EQ (run.status, 0) << run.all();
        EXPECT_TRUE (run.out.contains (c.shown)) << c.shown << "\n" << run.out;
        // A render that moves the track must not show "largest 0 %", and one that does not move it
        // must show it.
        EXPECT_NE (run.out.contains ("largest 0 %"), c.moves) << run.out;
        // An empty warning means stderr must contain no warning at all.
        if (*c.warning != 0)
        {
            EXPECT_TRUE (run.err.contains (juce::String ("warning: ") + c.warning)) << run.err;
        }
        else
        {
            EXPECT_FALSE (run.err.contains ("warning")) << run.err;
        }
    }
}
