// The LV2 bundle as a plain LV2 host runs it, beside the same processing called directly:
// what the bundle's wrapper (JUCE's LV2 client and our entry points around it) adds to each
// block. Both cases play the same material at the same setting in 256-sample blocks at 48 kHz.
//
// Lv2Run/<setting>/direct: NadrelProcessor::processBlock on a buffer, as BM_ProcessBlock does.
// Lv2Run/<setting>/lv2: the built bundle's libNadrel.so loaded with dlopen, its ports connected
// to the host's buffers, the setting sent once as patch:Set messages, then run() per block
// with the track copied into the input ports, as jalv or Ardour would.

#include "BenchCounters.h"
#include "BenchMaterial.h"
#include "engine/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
using BenchSession::rate;
using BenchSession::block;
using BenchSession::materialBlocks;
using BenchSession::blocksPerSecond;

struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values; // parameter ID, plain value
};

const std::vector<Setting> settings {
    { "Default", {} },
    { "ClassicHall", { { "reverbCharacter", 0.0f }, { "reverbType", 2.0f }, { "reverbSize", 100.0f }, { "carve", 100.0f } } },
    { "NimbusHall", { { "reverbCharacter", 5.0f }, { "reverbType", 2.0f }, { "reverbSize", 100.0f }, { "carve", 100.0f } } },
};

// The port index of each port symbol in the bundle's description: every port is a bracketed
// block with one lv2:symbol and one lv2:index.
std::map<std::string, uint32_t> portIndices (const std::string& ttlPath)
{
    std::ifstream file (ttlPath);
    std::stringstream text;
    text << file.rdbuf();
    const auto ttl = text.str();

    std::map<std::string, uint32_t> ports;
    for (auto at = ttl.find ("lv2:index "); at != std::string::npos; at = ttl.find ("lv2:index ", at + 1))
    {
        const auto open = ttl.rfind ('[', at), close = ttl.find (']', at);
        const auto symbol = ttl.find ("lv2:symbol \"", open);
        if (open == std::string::npos || symbol == std::string::npos || symbol > close)
            continue;
        const auto nameStart = symbol + std::strlen ("lv2:symbol \"");
        ports[ttl.substr (nameStart, ttl.find ('"', nameStart) - nameStart)] = static_cast<uint32_t> (std::stoul (ttl.substr (at + 10)));
    }
    return ports;
}

// The smallest LV2 host that runs the bundle: URID map, block-length options, audio and atom
// buffers. Not real-time safe itself (the map takes a lock-free path only after warm-up, as
// every URI is mapped at instantiation); the timed blocks call run() alone.
class Lv2Host
{
public:
    Lv2Host()
    {
        const std::string bundle = NADREL_LV2_BUNDLE;
        library = dlopen ((bundle + "/libNadrel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
            return;
        const auto entry = reinterpret_cast<const LV2_Descriptor* (*) (uint32_t)> (dlsym (library, "lv2_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            return;

        mapData = { this, [] (LV2_URID_Map_Handle self, const char* uri) { return static_cast<Lv2Host*> (self)->map (uri); } };
        const auto intType = map (LV2_ATOM__Int);
        options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), intType, &minBlock },
                    { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), intType, &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        mapFeature = { LV2_URID__map, &mapData };
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        handle = descriptor->instantiate (descriptor, rate, (bundle + "/").c_str(), features);
        if (handle == nullptr)
            return;

        const auto ports = portIndices (bundle + "/dsp.ttl");
        const auto connect = [&] (const char* symbol, void* data) {
            if (const auto found = ports.find (symbol); found != ports.end())
                descriptor->connect_port (handle, found->second, data);
            else
                handle = nullptr; // a port we do not know: refuse to measure
        };
        for (int ch = 0; ch < 4; ++ch)
            connect (("audio_in_" + std::to_string (ch + 1)).c_str(), inputs[ch].data());
        for (int ch = 0; ch < 2; ++ch)
            connect (("audio_out_" + std::to_string (ch + 1)).c_str(), outputs[ch].data());
        connect ("in", control.data());
        connect ("out", notify.data());
        connect ("latency", &latency);
        connect ("freeWheeling", &freeWheeling);
        connect ("enabled", &enabled);
        if (handle != nullptr)
            descriptor->activate (handle);
    }

    ~Lv2Host()
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
        // The library stays loaded: JUCE's leak detectors and singletons live in it until exit.
    }

    bool valid() const { return handle != nullptr; }

    // The next block's control input: one patch:Set per value, or nothing.
    void queue (const std::vector<std::pair<const char*, float>>& values)
    {
        clearControl();
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (control.data());
        for (const auto& [id, value] : values)
        {
            const auto property = map ((std::string (NADREL_LV2_URI) + ":" + id).c_str());
            struct Message
            {
                LV2_Atom_Event event;
                LV2_Atom_Object_Body object;
                LV2_Atom_Property_Body propertyKey;
                LV2_URID propertyValue;
                uint32_t pad0;
                LV2_Atom_Property_Body valueKey;
                float value;
                uint32_t pad1;
            } message {};
            message.event.time.frames = 0;
            message.event.body = { static_cast<uint32_t> (sizeof (Message) - sizeof (LV2_Atom_Event)), map (LV2_ATOM__Object) };
            message.object = { 0, map (LV2_PATCH__Set) };
            message.propertyKey = { map (LV2_PATCH__property), 0, { 4, map (LV2_ATOM__URID) } };
            message.propertyValue = property;
            message.valueKey = { map (LV2_PATCH__value), 0, { 4, map (LV2_ATOM__Float) } };
            message.value = value;
            std::memcpy (reinterpret_cast<char*> (&sequence->body) + sequence->atom.size, &message, sizeof (Message));
            sequence->atom.size += static_cast<uint32_t> (sizeof (Message));
        }
    }

    // One block: the track and sidechain from `material` at `position`, then run(). The host
    // resets the output sequence's capacity and empties the input after every block.
    void run (const juce::AudioBuffer<float>& material, int position)
    {
        for (int ch = 0; ch < 4; ++ch)
            std::memcpy (inputs[ch].data(), material.getReadPointer (ch, position), sizeof (float) * block);
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (notify.data());
        out->atom = { static_cast<uint32_t> (notify.size() * sizeof (uint64_t) - sizeof (LV2_Atom)), chunkType };
        descriptor->run (handle, block);
        clearControl();
    }

    const float* output (int channel) const { return outputs[channel].data(); }

private:
    LV2_URID map (const char* uri)
    {
        const auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        const auto id = static_cast<LV2_URID> (ids.size() + 1);
        ids.emplace (uri, id);
        return id;
    }

    void clearControl()
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (control.data());
        sequence->atom = { static_cast<uint32_t> (sizeof (LV2_Atom_Sequence_Body)), sequenceType };
        sequence->body = { 0, 0 };
    }

    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;

    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map mapData {};
    int32_t minBlock = 1, maxBlock = block;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    const LV2_URID sequenceType = map (LV2_ATOM__Sequence), chunkType = map (LV2_ATOM__Chunk);

    std::vector<float> inputs[4] { std::vector<float> (block), std::vector<float> (block), std::vector<float> (block), std::vector<float> (block) };
    std::vector<float> outputs[2] { std::vector<float> (block), std::vector<float> (block) };
    std::vector<uint64_t> control = std::vector<uint64_t> (8192), notify = std::vector<uint64_t> (8192);
    float latency = 0.0f, freeWheeling = 0.0f, enabled = 1.0f;
};

// The measured blocks, out of line so that bench/instructions.sh counts them alone.
[[gnu::noinline]] void lv2Block (Lv2Host& host, const juce::AudioBuffer<float>& material, int position)
{
    host.run (material, position);
}

[[gnu::noinline]] void directBlock (NadrelProcessor& processor, juce::AudioBuffer<float>& io, juce::MidiBuffer& midi,
                                    const juce::AudioBuffer<float>& material, int position)
{
    for (int ch = 0; ch < io.getNumChannels(); ++ch)
        io.copyFrom (ch, 0, material, ch, position, block);
    processor.processBlock (io, midi);
}

// The level of the last block's left output, so the two cases can be seen to play the same.
double levelDb (const float* samples)
{
    double sum = 0.0;
    for (int i = 0; i < block; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];
    return 10.0 * std::log10 (sum / block + 1.0e-30);
}

// The processor called directly, at a setting.
struct Direct
{
    explicit Direct (const Setting& setting)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor.setBusesLayout (layout);
        processor.prepareToPlay (rate, block);
        for (const auto& [id, value] : setting.values)
        {
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }
    }

    NadrelProcessor processor;
    juce::AudioBuffer<float> io { 4, block };
    juce::MidiBuffer midi;
};

// Silent blocks until the reverb plays what the setting asks for (the Nimbus builder and the
// convolution loader finish on their threads; under callgrind that takes a long while). The
// bundle cannot be asked, so it plays beside a direct twin at the same setting and goes on as
// long again once the twin has settled. Then two seconds of material: both cases start
// timing from the same state.
template <typename Block>
void settleAndWarmUp (Block&& runBlock, Direct& twin, int& position, int materialLength)
{
    const juce::AudioBuffer<float> silence (4, block);
    int blocks = 0;
    for (; blocks < 20000 && ! twin.processor.isReverbSettled(); ++blocks)
    {
        runBlock (-1);
        directBlock (twin.processor, twin.io, twin.midi, silence, 0);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    for (int i = 0; i < blocks + blocksPerSecond; ++i)
    {
        runBlock (-1);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    for (int i = 0; i < 2 * blocksPerSecond; ++i)
    {
        runBlock (position);
        position = (position + block) % materialLength;
    }
}

void BM_Lv2Run (benchmark::State& state, const Setting& setting, bool throughLv2)
{
    const auto material = benchMaterial (block * materialBlocks, true);
    const juce::AudioBuffer<float> silence (4, block);
    int position = 0;
    Direct direct (setting);

    if (throughLv2)
    {
        Lv2Host host;
        if (! host.valid())
        {
            state.SkipWithError ("the LV2 bundle did not load");
            return;
        }
        host.queue (setting.values);
        settleAndWarmUp ([&] (int at) { at < 0 ? host.run (silence, 0) : host.run (material, at); }, direct, position,
                         material.getNumSamples());
        state.counters["warm_level_db"] = levelDb (host.output (0));
        for (auto _ : state)
        {
            lv2Block (host, material, position);
            position = (position + block) % material.getNumSamples();
            benchmark::DoNotOptimize (host.output (0));
        }
    }
    else
    {
        auto& [processor, io, midi] = direct;
        Direct twin (setting);
        settleAndWarmUp ([&] (int at) { directBlock (processor, io, midi, at < 0 ? silence : material, std::max (at, 0)); }, twin,
                         position, material.getNumSamples());
        if (! processor.isReverbSettled())
            state.SkipWithError ("the reverb is not the one asked for");
        state.counters["warm_level_db"] = levelDb (io.getReadPointer (0));
        for (auto _ : state)
        {
            directBlock (processor, io, midi, material, position);
            position = (position + block) % material.getNumSamples();
            benchmark::DoNotOptimize (io.getReadPointer (0));
        }
    }
    reportAudioRate (state, block, rate);
}

[[maybe_unused]] const bool registered = [] {
    for (const auto& setting : settings)
        for (const auto throughLv2 : { false, true })
            benchmark::RegisterBenchmark ((std::string ("BM_Lv2Run/") + setting.name + (throughLv2 ? "/lv2" : "/direct")).c_str(),
                                          [&setting, throughLv2] (benchmark::State& state) { BM_Lv2Run (state, setting, throughLv2); })
                ->Unit (benchmark::kMicrosecond)
                // The same blocks in both cases: a convolution's work grows for seconds after it
                // starts (a long response's partitions fill), so windows of different lengths
                // would not compare.
                ->Iterations (16 * blocksPerSecond);
    return true;
}();
} // namespace
