/*
 * Implements the probe as a JACK client: connect opens and activates it, the process callback
 * plays the stored signal on the outputs and copies the inputs into recordings at the same sample
 * position, and playAndRecord arms that from the caller's thread through the running and finished
 * flags and then polls until it ends. The xrun and shutdown callbacks only set counters and flags
 * that the caller's thread reads.
 */
#include "JackProbe.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace
{
// libjack reports every failed connection attempt on stderr; waiting for a server that is
// still starting makes several.
void quiet (const char*) {}
} // namespace

std::unique_ptr<JackProbe> JackProbe::connect (const std::string& serverName, const std::string& clientName,
                                               int numOutputs, int numInputs)
{
    // These handlers are process-wide in libjack, so they stay silenced for every client after the
    // first connect.
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);

    // Plain new because the constructor is private; any early return below destroys the probe, and
    // the destructor closes a client that was opened.
    std::unique_ptr<JackProbe> probe (new JackProbe());
    jack_status_t status {};
    // With JackUseExactName the open fails rather than renaming the client if the name is already
    // taken.
    probe->client = jack_client_open (clientName.c_str(),
                                      jack_options_t (JackNoStartServer | JackServerName | JackUseExactName),
                                      &status, serverName.c_str());
    if (probe->client == nullptr)
        return nullptr;

    for (int i = 0; i < numOutputs; ++i)
        probe->outputs.push_back (jack_port_register (probe->client, ("out_" + std::to_string (i + 1)).c_str(),
                                                      JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
    for (int i = 0; i < numInputs; ++i)
        probe->inputs.push_back (jack_port_register (probe->client, ("in_" + std::to_string (i + 1)).c_str(),
                                                     JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));

    const auto registered = [] (jack_port_t* p) { return p != nullptr; };
    if (! std::all_of (probe->outputs.begin(), probe->outputs.end(), registered)
        || ! std::all_of (probe->inputs.begin(), probe->inputs.end(), registered))
        return nullptr;

    // Callbacks get the probe's address, so the probe must not move or die while the client is
    // active.
    jack_set_process_callback (probe->client, process, probe.get());
    jack_set_xrun_callback (probe->client, xrun, probe.get());
    jack_on_shutdown (probe->client, serverGone, probe.get());
    if (jack_activate (probe->client) != 0)
        return nullptr;

    return probe;
}

JackProbe::~JackProbe()
{
    if (client != nullptr)
    {
        // After the server shut down, only the close is done.
        if (! gone)
            jack_deactivate (client);
        jack_client_close (client);
    }
}

int JackProbe::sampleRate() const
{
    return int (jack_get_sample_rate (client));
}

std::vector<std::string> JackProbe::audioPorts (const std::string& pattern, unsigned long flags) const
{
    std::vector<std::string> names;
    // jack_get_ports gives a null-terminated array, or null when nothing matches, which leaves the
    // result empty.
    if (const char** found = jack_get_ports (client, pattern.c_str(), JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (const char** name = found; *name != nullptr; ++name)
            names.emplace_back (*name);
        jack_free (found);
    }
    return names;
}

bool JackProbe::portExists (const std::string& fullName, unsigned long flags) const
{
    const auto* port = jack_port_by_name (client, fullName.c_str());
    // Every requested flag bit must be set; flags of 0 accepts any direction.
    return port != nullptr && (jack_port_flags (port) & int (flags)) == int (flags)
        && std::strcmp (jack_port_type (port), JACK_DEFAULT_AUDIO_TYPE) == 0;
}

std::string JackProbe::outputName (int index) const
{
    return jack_port_name (outputs[size_t (index)]);
}

std::string JackProbe::inputName (int index) const
{
    return jack_port_name (inputs[size_t (index)]);
}

bool JackProbe::connectPorts (const std::string& source, const std::string& destination)
{
    // A client's ports appear when it registers them, but the server connects them only once
    // the client has activated; on a loaded machine that can come a good while later. Already
    // connected (EEXIST) counts as done.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto result = jack_connect (client, source.c_str(), destination.c_str());
        if (result == 0 || result == EEXIST)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
    }
    return false;
}

bool JackProbe::areConnected (const std::string& a, const std::string& b) const
{
    const auto* port = jack_port_by_name (client, a.c_str());
    return port != nullptr && jack_port_connected_to (port, b.c_str()) != 0;
}

void JackProbe::setSignal (std::vector<std::vector<float>> newSignal)
{
    signal = std::move (newSignal);
    // Trimmed or extended to one entry per output port, as process indexes signal by output
    // channel.
    signal.resize (outputs.size());
}

bool JackProbe::playAndRecord (std::chrono::milliseconds timeout)
{
    const auto length = signal.empty() ? size_t (0) : signal.front().size();
    // Recordings are zeroed and as long as the first channel's signal, so recorded[k] lines up
    // with played[k].
    recordings.assign (inputs.size(), std::vector<float> (length, 0.0f));
    position = 0;
    finished = false;
    // Position and finished are reset before running is raised, so the audio thread starts at
    // sample 0.
    running = true;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (! finished && ! gone && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    running = false;
    return finished && ! gone;
}

bool JackProbe::playAndRecordWithoutXruns (std::chrono::milliseconds timeout)
{
    takesWithXruns = 0;
    for (int take = 0; take < 3; ++take)
    {
        xruns = 0;
        if (! playAndRecord (timeout))
            return false;
        if (xruns.load() == 0)
            return true;
        ++takesWithXruns;
    }
    // Still true after three takes with xruns; xrunTakes() then reports 3.
    return true;
}

int JackProbe::xrun (void* self)
{
    ++static_cast<JackProbe*> (self)->xruns;
    return 0;
}

int JackProbe::process (jack_nframes_t frames, void* self)
{
    auto& probe = *static_cast<JackProbe*> (self);
    const bool playing = probe.running && ! probe.finished;
    const auto length = probe.signal.empty() ? size_t (0) : probe.signal.front().size();
    // Example: a 1000-sample signal with 256-frame periods copies 256, 256, 256, then 232 samples;
    // the last period reaches 1000 and sets finished.
    const auto count = playing ? std::min (size_t (frames), length - probe.position) : size_t (0);

    for (size_t ch = 0; ch < probe.outputs.size(); ++ch)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (probe.outputs[ch], frames));
        // Outputs are cleared every period, so the probe is silent whenever it is not playing and
        // after the signal ends.
        std::fill (out, out + frames, 0.0f);
        if (count > 0)
            std::copy_n (probe.signal[ch].data() + probe.position, count, out);
    }

    for (size_t ch = 0; ch < probe.inputs.size(); ++ch)
    {
        const auto* in = static_cast<const float*> (jack_port_get_buffer (probe.inputs[ch], frames));
        // Inputs are copied at the same position as the outputs in the same period, whatever delay
        // the graph adds.
        if (count > 0)
            std::copy_n (in, count, probe.recordings[ch].data() + probe.position);
    }

    if (playing)
    {
        probe.position += count;
        if (probe.position >= length)
            probe.finished = true;
    }
    return 0;
}

void JackProbe::serverGone (void* self)
{
    // Only a flag: the caller's loop stops waiting and the destructor skips deactivating.
    static_cast<JackProbe*> (self)->gone = true;
}
