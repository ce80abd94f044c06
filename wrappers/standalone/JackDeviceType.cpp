/*
 * Presents one JUCE audio device backed by a JACK client that registers the four input and two
 * output ports listed below. JackDeviceType lists that device only when its last scan found a
 * server, and createDevice builds a JackDevice, which opens its client and registers its ports in
 * the constructor. open() records the active channels, sizes the pointer arrays and activates the
 * client, after which JACK calls process on its own thread. start and stop swap the JUCE callback
 * under callbackLock, which processBlock also holds while calling out. The gone flag, set when the
 * server shuts down, makes isOpen false and keeps close from deactivating a dead client.
 */
#include "JackDeviceType.h"

#include <jack/jack.h>

#include <atomic>
#include <vector>

namespace
{
// The device is the set of ports this app registers; its name is the client's.
const char* const deviceName = "Nadrel";

const juce::StringArray& inputPortNames()
{
    // Positions are channel indices: 0 and 1 are the main pair, 2 and 3 the sidechain, matching
    // the bits of activeInputs.
    static const juce::StringArray names { "Input L", "Input R", "Sidechain L", "Sidechain R" };
    return names;
}

const juce::StringArray& outputPortNames()
{
    static const juce::StringArray names { "Output L", "Output R" };
    return names;
}

// libjack reports a missing server on stderr every time the app looks for one.
void quiet (const char*) {}

jack_client_t* openClient (const char* name)
{
    // Set before opening so that a missing server stays silent; JackNoStartServer keeps libjack
    // from launching one, and a null client is the only failure the caller sees.
    jack_set_error_function (quiet);
    jack_set_info_function (quiet);
    jack_status_t status {};
    return jack_client_open (name, JackNoStartServer, &status);
}

class JackDevice : public juce::AudioIODevice
{
public:
    JackDevice()
        : juce::AudioIODevice (deviceName, JackDeviceType::typeName), client (openClient (deviceName))
    {
        // Without a client no ports are registered and the vectors stay empty; open then reports
        // that the server is not running.
        if (client == nullptr)
            return;

        for (const auto& port : inputPortNames())
            inputs.push_back (jack_port_register (client, port.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
        for (const auto& port : outputPortNames())
            outputs.push_back (jack_port_register (client, port.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

        // Registered here because JACK only accepts these callbacks before jack_activate, which
        // open calls.
        jack_set_process_callback (client, process, this);
        jack_set_xrun_callback (client, xrun, this);
        jack_on_shutdown (client, serverGone, this);
    }

    ~JackDevice() override
    {
        // The callback is stopped and the client deactivated before it is closed, so no process
        // call reaches a destroyed device.
        close();
        if (client != nullptr)
            jack_client_close (client);
    }

    juce::StringArray getOutputChannelNames() override { return outputPortNames(); }
    juce::StringArray getInputChannelNames() override { return inputPortNames(); }

    juce::Array<double> getAvailableSampleRates() override
    {
        if (client == nullptr)
            return {};
        // Only the server's rate is offered, so the rate and buffer size JUCE passes to open are
        // ignored.
        return { static_cast<double> (jack_get_sample_rate (client)) };
    }

    juce::Array<int> getAvailableBufferSizes() override
    {
        if (client == nullptr)
            return {};
        return { getCurrentBufferSizeSamples() };
    }

    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int) override
    {
        close();
        if (client == nullptr || gone)
            return lastError = "The JACK server is not running";

        activeInputs = inputChannels;
        // Clears every bit at or above the port count: with bits 0–5 requested and four inputs,
        // highest bit 5 gives setRange(4, 6, false), which clears bits 4–9 and leaves 0–3.
        activeInputs.setRange (static_cast<int> (inputs.size()), activeInputs.getHighestBit() + 1, false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (static_cast<int> (outputs.size()), activeOutputs.getHighestBit() + 1, false);

        // Channel pointers for the audio callback, sized here, never on the audio thread.
        inputData.assign (inputs.size(), nullptr);
        outputData.assign (outputs.size(), nullptr);

        // On failure opened stays false, so close will not deactivate the client.
        if (jack_activate (client) != 0)
            return lastError = "JACK did not start Nadrel's ports";
        opened = true;
        // Connections are made only after activation, because JACK connects ports only for an
        // active client.
        connectOutputsToPlayback();
        lastError.clear();
        return {};
    }

    void close() override
    {
        stop();
        if (opened && ! gone)
            jack_deactivate (client);
        opened = false;
    }

    bool isOpen() override { return opened && ! gone; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // Passing the current callback again does nothing. The new callback is prepared before the
        // audio thread can see it, and the old one is stopped outside the lock so the audio thread
        // is not kept waiting.
        if (! isOpen() || newCallback == callback)
            return;

        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);

        juce::AudioIODeviceCallback* previous = nullptr;
        {
            const juce::ScopedLock lock (callbackLock);
            previous = std::exchange (callback, newCallback);
        }
        if (previous != nullptr)
            previous->audioDeviceStopped();
    }

    void stop() override
    {
        juce::AudioIODeviceCallback* previous = nullptr;
        {
            const juce::ScopedLock lock (callbackLock);
            previous = std::exchange (callback, nullptr);
        }
        if (previous != nullptr)
            previous->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return client != nullptr ? static_cast<int> (jack_get_buffer_size (client)) : 0; }
    double getCurrentSampleRate() override { return client != nullptr ? static_cast<double> (jack_get_sample_rate (client)) : 0.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return latencyOf (outputs, JackPlaybackLatency); }
    int getInputLatencyInSamples() override { return latencyOf (inputs, JackCaptureLatency); }
    int getXRunCount() const noexcept override { return xruns.load(); }

private:
    void connectOutputsToPlayback()
    {
        // Output i goes to the i-th physical playback port; with fewer playback ports than
        // outputs, the extra outputs stay unconnected.
        const char** playback = jack_get_ports (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        if (playback == nullptr)
            return;
        for (size_t i = 0; i < outputs.size() && playback[i] != nullptr; ++i)
            jack_connect (client, jack_port_name (outputs[i]), playback[i]);
        jack_free (playback);
    }

    // Returns the largest maximum latency of the given ports, or 0 when there are none.
    int latencyOf (const std::vector<jack_port_t*>& ports, jack_latency_callback_mode_t mode) const
    {
        jack_nframes_t latency = 0;
        for (auto* port : ports)
        {
            jack_latency_range_t range {};
            jack_port_get_latency_range (port, mode, &range);
            latency = juce::jmax (latency, range.max);
        }
        return static_cast<int> (latency);
    }

    static int process (jack_nframes_t frames, void* self)
    {
        static_cast<JackDevice*> (self)->processBlock (static_cast<int> (frames));
        return 0;
    }

    void processBlock (int frames)
    {
        // Active channels are packed into consecutive slots: with only the sidechain (2, 3)
        // active, inputData[0] and [1] hold its buffers and numInputs is 2.
        int numInputs = 0, numOutputs = 0;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (activeInputs[static_cast<int> (i)])
                inputData[static_cast<size_t> (numInputs++)] = static_cast<const float*> (jack_port_get_buffer (inputs[i], static_cast<jack_nframes_t> (frames)));
        for (size_t i = 0; i < outputs.size(); ++i)
        {
            auto* out = static_cast<float*> (jack_port_get_buffer (outputs[i], static_cast<jack_nframes_t> (frames)));
            // Every output is cleared first, so inactive outputs, and all outputs while no
            // callback is set, send silence.
            juce::FloatVectorOperations::clear (out, frames);
            if (activeOutputs[static_cast<int> (i)])
                outputData[static_cast<size_t> (numOutputs++)] = out;
        }

        // Because the lock is held for the whole callback, a stop() on another thread returns only
        // after the current block has finished.
        const juce::ScopedLock lock (callbackLock);
        if (callback != nullptr)
            callback->audioDeviceIOCallbackWithContext (inputData.data(), numInputs, outputData.data(), numOutputs, frames, {});
    }

    static int xrun (void* self)
    {
        // Atomic, because getXRunCount reads it from threads other than JACK's.
        ++static_cast<JackDevice*> (self)->xruns;
        return 0;
    }

    // The server went away: the client is dead, the ports with it.
    static void serverGone (void* self)
    {
        static_cast<JackDevice*> (self)->gone = true;
    }

    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> inputs, outputs;
    std::vector<const float*> inputData;
    std::vector<float*> outputData;
    juce::BigInteger activeInputs, activeOutputs;
    juce::CriticalSection callbackLock; // held by the audio thread only while it calls back
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::String lastError;
    bool opened = false;
    std::atomic<bool> gone { false };
    std::atomic<int> xruns { 0 };
};
} // namespace

JackDeviceType::JackDeviceType()
    : juce::AudioIODeviceType (typeName)
{
}

bool JackDeviceType::serverIsRunning()
{
    // A separate client name keeps the probe apart from the device's own client; it is closed as
    // soon as it opens.
    auto* probe = openClient ("Nadrel-probe");
    if (probe == nullptr)
        return false;
    jack_client_close (probe);
    return true;
}

void JackDeviceType::scanForDevices()
{
    // Only a scan updates serverFound; the device names and default index reflect the last scan.
    serverFound = serverIsRunning();
}

juce::StringArray JackDeviceType::getDeviceNames (bool) const
{
    if (! serverFound)
        return {};
    return { deviceName };
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    return serverFound ? 0 : -1;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // The one device always has index 0; any other device gives -1.
    return device != nullptr && device->getTypeName() == typeName && device->getName() == deviceName ? 0 : -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // One matching name is enough. Whether a server is running is not checked here; open reports
    // that instead.
    if (outputDeviceName != deviceName && inputDeviceName != deviceName)
        return nullptr;
    return new JackDevice();
}
