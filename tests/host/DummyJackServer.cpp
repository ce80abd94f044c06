/*
 * Starts a JACK server of the test's own, using the dummy driver and a name unique to this process
 * and instance. It then retries for up to ten seconds until a probe client connects. It stops
 * early if jackd exits, and in that case the probe stays null.
 */
#include "DummyJackServer.h"

#include "Waiting.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace
{
std::string uniqueServerName()
{
    // The pid keeps parallel test processes apart, and the atomic counter keeps several servers in
    // one process apart.
    static std::atomic<int> count { 0 };
    return "nadrel-test-" + std::to_string (getpid()) + "-" + std::to_string (++count);
}
} // namespace

DummyJackServer::DummyJackServer (int probeOutputs, int probeInputs)
    : serverName (uniqueServerName())
{
    using namespace std::chrono_literals;
    jackd = std::make_unique<Subprocess> (Subprocess::Options {
        { NADREL_JACKD, "--no-realtime", "-n", serverName, "-t", "5000", "-d", "dummy", "-r", std::to_string (sampleRate), "-p",
          std::to_string (period) },
        {},
        logPath ("jackd") });

    waitFor (10s, [&] {
        probeClient = JackProbe::connect (serverName, "nadrel-probe", probeOutputs, probeInputs);
        // The wait ends on a connection or on jackd's exit; after a timeout probeClient is simply
        // left null.
        return probeClient != nullptr || ! jackd->isRunning();
    });
}

std::vector<std::pair<std::string, std::string>> DummyJackServer::environment() const
{
    // JACK_NO_START_SERVER stops a child from starting its own server when this one cannot be
    // reached.
    return { { "JACK_DEFAULT_SERVER", serverName }, { "JACK_NO_START_SERVER", "1" } };
}

std::string DummyJackServer::logPath (const std::string& program) const
{
    return std::string (std::getenv ("HOME")) + "/" + serverName + "-" + program + ".log";
}
