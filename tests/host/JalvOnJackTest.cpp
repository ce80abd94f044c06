#include "HostedAudio.h"
#include "JackProbe.h"
#include "Subprocess.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <unistd.h>

// jalv is an LV2 host that is not ours: it runs the built bundle as a JACK client on a JACK
// server with the dummy driver (no sound card), and a probe client of our own feeds the
// track and the sidechain and records what comes out.

namespace
{
using namespace std::chrono_literals;

constexpr int sampleRate = 48000;
constexpr int period = 512;
const char* const jalvClient = "nadrel-jalv";

std::string uniqueServerName()
{
    static std::atomic<int> count { 0 };
    return "nadrel-test-" + std::to_string (getpid()) + "-" + std::to_string (++count);
}

std::string logPath (const std::string& name)
{
    return std::string (getenv ("HOME")) + "/" + name + ".log";
}

template <typename Condition>
bool waitFor (std::chrono::milliseconds timeout, Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (50ms);
    }
    return true;
}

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

TEST (JalvOnJack, RunsTheLv2BundleAndTakesTheSidechain)
{
    // Missing programs are a broken setup, not a machine that cannot run JACK.
    for (const auto* program : { NADREL_JACKD, NADREL_JALV })
        ASSERT_EQ (access (program, X_OK), 0) << program << " is not installed (scripts/deps.sh installs jackd2 and jalv)";

    const auto server = uniqueServerName();
    Subprocess jackd ({ { NADREL_JACKD, "--no-realtime", "-n", server, "-t", "5000",
                          "-d", "dummy", "-r", std::to_string (sampleRate), "-p", std::to_string (period) },
                        {},
                        logPath (server + "-jackd") });

    std::unique_ptr<JackProbe> probe;
    waitFor (10s, [&] {
        probe = JackProbe::connect (server, "nadrel-probe", 4, 2);
        return probe != nullptr || ! jackd.isRunning();
    });
    if (probe == nullptr)
        GTEST_SKIP() << "jackd cannot run a dummy server on this machine:\n" << jackd.logTail();
    ASSERT_EQ (probe->sampleRate(), sampleRate);

    const auto lv2Folder = bundleOf (BundleFormat::lv2).getParentDirectory().getFullPathName().toStdString();
    Subprocess jalv ({ { NADREL_JALV, "-x", "-n", jalvClient, NADREL_LV2_URI },
                       { { "JACK_DEFAULT_SERVER", server }, { "JACK_NO_START_SERVER", "1" }, { "LV2_PATH", lv2Folder } },
                       logPath (server + "-jalv"),
                       true });

    // Ports are named after the LV2 port symbols; 3 and 4 are the sidechain.
    std::vector<std::string> expectedPorts;
    for (const auto* symbol : { "audio_in_1", "audio_in_2", "audio_in_3", "audio_in_4", "audio_out_1", "audio_out_2" })
        expectedPorts.push_back (std::string (jalvClient) + ":" + symbol);
    const auto jalvPorts = std::string ("^") + jalvClient + ":";

    const bool appeared = waitFor (20s, [&] {
        return probe->audioPorts (jalvPorts).size() >= expectedPorts.size() || ! jalv.isRunning();
    });
    ASSERT_TRUE (appeared && jalv.isRunning()) << "jalv did not instantiate the bundle:\n" << jalv.logTail();

    auto ports = probe->audioPorts (jalvPorts);
    std::sort (ports.begin(), ports.end());
    EXPECT_EQ (ports, expectedPorts);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE (probe->portExists (expectedPorts[size_t (i)], JackPortIsInput)) << expectedPorts[size_t (i)];
    for (int i = 4; i < 6; ++i)
        EXPECT_TRUE (probe->portExists (expectedPorts[size_t (i)], JackPortIsOutput)) << expectedPorts[size_t (i)];

    // Track on probe outputs 1-2, sidechain on 3-4; the plug-in's outputs back into the probe.
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE (probe->connectPorts (probe->outputName (i), expectedPorts[size_t (i)])) << expectedPorts[size_t (i)];
        EXPECT_TRUE (probe->areConnected (probe->outputName (i), expectedPorts[size_t (i)]));
    }
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (probe->connectPorts (expectedPorts[size_t (4 + i)], probe->inputName (i)));

    // Unrelated noise on each of the four inputs, so every output can be traced to its source.
    const auto length = size_t (sampleRate * 3 / 2);
    std::vector<std::vector<float>> played;
    for (int ch = 0; ch < 4; ++ch)
    {
        played.emplace_back (length);
        HostedAudio::fillNoise (played.back().data(), int (length), 0.25f, ch + 1);
    }
    probe->setSignal (played);
    ASSERT_TRUE (probe->playAndRecord (20s)) << "the server stopped running periods:\n" << jackd.logTail();
    ASSERT_TRUE (jalv.isRunning()) << "jalv died while playing:\n" << jalv.logTail();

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

    jalv.stop();
    EXPECT_EQ (jalv.exitCode(), 0) << "jalv did not close the plug-in cleanly:\n" << jalv.logTail();
}
