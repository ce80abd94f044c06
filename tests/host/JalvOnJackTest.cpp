#include "HostedAudio.h"
#include "DummyJackServer.h"
#include "VoiceOverTrack.h"
#include "Waiting.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <memory>
#include <unistd.h>

// jalv is an LV2 host that is not ours: it runs the built bundle as a JACK client on a JACK
// server with the dummy driver (no sound card), and a probe client of our own feeds the
// track and the sidechain and records what comes out.

namespace
{
using namespace std::chrono_literals;

constexpr int sampleRate = DummyJackServer::sampleRate;
constexpr int period = DummyJackServer::period;
const char* const jalvClient = "nadrel-jalv";

struct Match
{
    int lag = 0;
    double correlation = 0.0;
};

double correlationAt (const std::vector<float>& recorded, const std::vector<float>& played, int lag, int from, int to)
{
    double cross = 0.0, energyRecorded = 0.0, energyPlayed = 0.0;
    for (int k = from; k < to; ++k)
    {
        const double r = recorded[size_t (k)], p = played[size_t (k - lag)];
        cross += r * p;
        energyRecorded += r * r;
        energyPlayed += p * p;
    }
    return energyRecorded > 0.0 && energyPlayed > 0.0 ? cross / std::sqrt (energyRecorded * energyPlayed) : 0.0;
}

// How strongly, and after what delay, `played` shows up in `recorded`: the lag is found on
// a short stretch, the correlation measured over everything recorded after it.
Match bestMatch (const std::vector<float>& recorded, const std::vector<float>& played, int maxLag)
{
    const int window = 8192;
    Match best;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        const auto c = std::abs (correlationAt (recorded, played, lag, maxLag, maxLag + window));
        if (c > best.correlation)
            best = { lag, c };
    }
    best.correlation = correlationAt (recorded, played, best.lag, best.lag, int (recorded.size()));
    return best;
}

} // namespace

// A JACK server with the dummy driver, jalv running the built bundle on it, and a probe
// client whose outputs 1-2 feed the track, 3-4 the sidechain, and whose inputs record the
// plug-in's two outputs.
class JalvOnJack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Missing programs are a broken setup, not a machine that cannot run JACK.
        for (const auto* program : { NADREL_JACKD, NADREL_JALV })
            ASSERT_EQ (access (program, X_OK), 0) << program << " is not installed (scripts/deps.sh installs jackd2 and jalv)";

        jack = std::make_unique<DummyJackServer> (4, 2);
        if (jack->probe() == nullptr)
            GTEST_SKIP() << "jackd cannot run a dummy server on this machine:\n" << jack->whyNot();
        probe = jack->probe();
        ASSERT_EQ (probe->sampleRate(), sampleRate);

        const auto lv2Folder = bundleOf (BundleFormat::lv2).getParentDirectory().getFullPathName().toStdString();
        auto environment = jack->environment();
        environment.emplace_back ("LV2_PATH", lv2Folder);
        jalv = std::make_unique<Subprocess> (Subprocess::Options {
            { NADREL_JALV, "-x", "-n", jalvClient, NADREL_LV2_URI }, environment, jack->logPath ("jalv"), true });

        // Ports are named after the LV2 port symbols; 3 and 4 are the sidechain.
        for (const auto* symbol : { "audio_in_1", "audio_in_2", "audio_in_3", "audio_in_4", "audio_out_1", "audio_out_2" })
            jalvPorts.push_back (std::string (jalvClient) + ":" + symbol);

        const bool appeared = waitFor (20s, [&] {
            return probe->audioPorts (jalvPortPattern()).size() >= jalvPorts.size() || ! jalv->isRunning();
        });
        ASSERT_TRUE (appeared && jalv->isRunning()) << "jalv did not instantiate the bundle:\n" << jalv->logTail();

        // Track on probe outputs 1-2, sidechain on 3-4; the plug-in's outputs back into the probe.
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE (probe->connectPorts (probe->outputName (i), jalvPorts[size_t (i)])) << jalvPorts[size_t (i)];
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE (probe->connectPorts (jalvPorts[size_t (4 + i)], probe->inputName (i)));
    }

    static std::string jalvPortPattern() { return std::string ("^") + jalvClient + ":"; }

    // Plays the four channels and records both outputs.
    void playAndRecord (std::vector<std::vector<float>> signal)
    {
        probe->setSignal (std::move (signal));
        ASSERT_TRUE (probe->playAndRecordWithoutXruns (20s)) << "the server stopped running periods:\n" << jack->whyNot();
        ASSERT_TRUE (jalv->isRunning()) << "jalv died while playing:\n" << jalv->logTail();
    }

    void expectCleanExit()
    {
        jalv->stop();
        EXPECT_EQ (jalv->exitCode(), 0) << "jalv did not close the plug-in cleanly:\n" << jalv->logTail();
    }

    // Declared in the order they start; they stop in reverse.
    std::unique_ptr<DummyJackServer> jack;
    JackProbe* probe = nullptr;
    std::unique_ptr<Subprocess> jalv;
    std::vector<std::string> jalvPorts;
};

TEST_F (JalvOnJack, RunsTheLv2BundleAndTakesTheSidechain)
{
    auto ports = probe->audioPorts (jalvPortPattern());
    std::sort (ports.begin(), ports.end());
    EXPECT_EQ (ports, jalvPorts);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (probe->portExists (jalvPorts[size_t (i)], JackPortIsInput)) << jalvPorts[size_t (i)];
        EXPECT_TRUE (probe->areConnected (probe->outputName (i), jalvPorts[size_t (i)]));
    }
    for (int i = 4; i < 6; ++i)
        EXPECT_TRUE (probe->portExists (jalvPorts[size_t (i)], JackPortIsOutput)) << jalvPorts[size_t (i)];

    // Unrelated noise on each of the four inputs, so every output can be traced to its source.
    const auto length = size_t (sampleRate * 3 / 2);
    std::vector<std::vector<float>> played;
    for (int ch = 0; ch < 4; ++ch)
    {
        played.emplace_back (length);
        HostedAudio::fillNoise (played.back().data(), int (length), 0.25f, ch + 1);
    }
    playAndRecord (played);

    // Each output carries its own track channel, through the same delay on both; the sidechain
    // is listened to, never heard. The bar for "carries" is 0.5, not 1: ducking, tone and the
    // reverb change the track while the sidechain plays, they do not replace it.
    const int maxLag = 4 * period;
    Match own[2];
    for (int out = 0; out < 2; ++out)
    {
        const auto& recorded = probe->recorded (out);
        own[out] = bestMatch (recorded, played[size_t (out)], maxLag);
        EXPECT_GT (own[out].correlation, 0.5) << "output " << out + 1 << " does not carry track channel " << out + 1;

        for (int source = 0; source < 4; ++source)
        {
            if (source == out)
                continue;
            EXPECT_LT (bestMatch (recorded, played[size_t (source)], maxLag).correlation, 0.2)
                << (source < 2 ? "track channel " : "sidechain channel ") << (source % 2) + 1 << " leaks into output " << out + 1;
        }
    }
    EXPECT_EQ (own[0].lag, own[1].lag);

    expectCleanExit();
}

// With the settings a user first gets (automatic threshold included), a voice on the sidechain
// pushes a steady track back by a few dB, and the track comes forward again once it stops.
TEST_F (JalvOnJack, AVoiceOnTheSidechainDucksTheTrack)
{
    const auto played = VoiceOverTrack::channels (sampleRate);
    playAndRecord (played);

    const auto levels = VoiceOverTrack::measure (played, probe->recorded (0), probe->recorded (1), sampleRate);
    EXPECT_NEAR (levels.aloneDb, levels.trackDb, 0.5) << "the track alone does not come through unchanged";
    EXPECT_LT (levels.withVoiceDb, levels.aloneDb - 3.0) << "the voice does not push the track back";
    EXPECT_NEAR (levels.afterwardsDb, levels.aloneDb, 1.0) << "the track does not come forward again";

    expectCleanExit();
}
