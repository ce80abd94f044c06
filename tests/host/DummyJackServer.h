#pragma once

#include "JackProbe.h"
#include "Subprocess.h"

#include <memory>
#include <string>

// A JACK server of the test's own, with the dummy driver (no sound card), and the test's probe
// client on it. Programs started with `environment()` talk to this server only.
class DummyJackServer
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int period = 512;

    // Starts jackd and connects a probe with that many outputs and inputs. Check `probe` for
    // null: the machine may not be able to run a JACK server at all (`whyNot` says why).
    DummyJackServer (int probeOutputs, int probeInputs);

    const std::string& name() const { return serverName; }
    JackProbe* probe() const { return probeClient.get(); }
    std::string whyNot() const { return jackd->logTail(); }

    // For child processes: this server, and never one started on the side.
    std::vector<std::pair<std::string, std::string>> environment() const;

    // A log file in the test's home folder, named after this server.
    std::string logPath (const std::string& program) const;

private:
    std::string serverName;
    std::unique_ptr<Subprocess> jackd;
    std::unique_ptr<JackProbe> probeClient; // after jackd: stops first
};
