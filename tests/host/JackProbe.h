#pragma once

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

// A JACK client of the tests' own: it plays a known signal on its outputs into another
// client's inputs and records what arrives on its inputs, sample for sample alongside what it
// played, so the delay through the graph can be found afterwards.
class JackProbe
{
public:
    // Connects to the named server without ever starting one; null if it is not there.
    static std::unique_ptr<JackProbe> connect (const std::string& serverName, const std::string& clientName,
                                               int numOutputs, int numInputs);
    ~JackProbe();

    JackProbe (const JackProbe&) = delete;
    JackProbe& operator= (const JackProbe&) = delete;

    int sampleRate() const;

    // Full names ("client:port") of the audio ports whose names match the regular expression.
    std::vector<std::string> audioPorts (const std::string& pattern, unsigned long flags = 0) const;
    bool portExists (const std::string& fullName, unsigned long flags) const;

    std::string outputName (int index) const;
    std::string inputName (int index) const;
    // Retries for up to ten seconds while the other client has not activated yet.
    bool connectPorts (const std::string& source, const std::string& destination);
    bool areConnected (const std::string& a, const std::string& b) const;

    // The signal to play on each output; all of the same length.
    void setSignal (std::vector<std::vector<float>> signal);

    // Plays the signal once from the next period on, recording every input over the same
    // samples; false if that did not finish within `timeout` or the server went away.
    bool playAndRecord (std::chrono::milliseconds timeout);

    // The same, again while the server reports an xrun during the take (a busy machine misses
    // a period now and then, and a missed period is a gap in the recording), three takes at
    // most; the last take's recording stays. How many takes had an xrun: xrunTakes().
    bool playAndRecordWithoutXruns (std::chrono::milliseconds timeout);
    int xrunTakes() const { return takesWithXruns; }

    const std::vector<float>& recorded (int input) const { return recordings[size_t (input)]; }

private:
    JackProbe() = default;
    static int process (jack_nframes_t frames, void* self);
    static int xrun (void* self);
    static void serverGone (void* self);

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> outputs, inputs;
    std::vector<std::vector<float>> signal;
    std::vector<std::vector<float>> recordings;
    size_t position = 0; // audio thread only while running
    std::atomic<bool> running { false };
    std::atomic<bool> finished { false };
    std::atomic<bool> gone { false };
    std::atomic<int> xruns { 0 };
    int takesWithXruns = 0;
};
