#pragma once

#include <lilv/lilv.h>
#include <lv2/options/options.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A minimal LV2 host of the tests' own, on lilv (the copy JUCE's LV2 hosting compiles into
// nadrel_test_host): a world over some LV2 folders, and single plug-in instances driven block
// by block with the patch messages a host sends and reads. It does what jalv and Ardour do
// with a plug-in's parameters, without a JACK server: ask for them (patch:Get), set them
// (patch:Set) and read what the plug-in reports (patch:Set on its output).
class Lv2World
{
public:
    // The folders, separated by ':' as in LV2_PATH.
    explicit Lv2World (const std::string& lv2Path);
    ~Lv2World();

    Lv2World (const Lv2World&) = delete;
    Lv2World& operator= (const Lv2World&) = delete;

    LilvWorld* get() const { return world; }
    const LilvPlugin* plugin (const std::string& uri) const;

    // A URI node owned by the world object (freed with it).
    const LilvNode* uri (const std::string& text);

    // The URID map and unmap every session and state of this world shares.
    LV2_URID map (const std::string& uri);
    std::string unmap (LV2_URID id) const;
    const LV2_Feature* mapFeature() const { return &features[0]; }
    const LV2_Feature* unmapFeature() const { return &features[1]; }

private:
    LilvWorld* world = nullptr;
    std::vector<LilvNode*> nodes;
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
    LV2_URID_Map mapData {};
    LV2_URID_Unmap unmapData {};
    LV2_Feature features[2] {};
};

class Lv2Session
{
public:
    // Instantiates and activates the plug-in at this rate, for blocks of up to `blockSize`.
    Lv2Session (Lv2World& world, const LilvPlugin* plugin, double sampleRate = 48000.0, int blockSize = 512);
    ~Lv2Session();

    Lv2Session (const Lv2Session&) = delete;
    Lv2Session& operator= (const Lv2Session&) = delete;

    bool valid() const { return instance != nullptr; }

    struct Messages
    {
        bool askForValues = false;                       // a patch:Get without subject
        std::map<std::string, float> set;                // patch:Set, property URI -> value
    };

    // One block of silence, after the messages; the values the plug-in reported during it
    // (patch:Set on its output, property URI -> value; the last one counts).
    std::map<std::string, float> run (const Messages& messages);
    std::map<std::string, float> run() { return run (Messages {}); }

    // The plug-in's state as a host saves it (free with lilv_state_free), and a restore.
    LilvState* save();
    void restore (const LilvState* state);

private:
    void writeInput (const Messages& messages);
    std::map<std::string, float> readOutput() const;
    static const void* portValue (const char* symbol, void* self, uint32_t* size, uint32_t* type);
    static void setPortValue (const char* symbol, void* self, const void* value, uint32_t size, uint32_t type);

    Lv2World& world;
    const LilvPlugin* plugin;
    int blockSize;
    LilvInstance* instance = nullptr;

    int32_t minBlock = 1, maxBlock = 0;
    std::vector<LV2_Options_Option> options;
    LV2_Feature optionsFeature {}, boundedFeature {};
    std::vector<const LV2_Feature*> features;

    std::vector<std::vector<float>> audio;
    std::vector<float> controls;                 // one per port; used by control ports
    std::vector<std::vector<uint64_t>> atoms;    // 8-byte aligned sequence buffers
    uint32_t controlInput = UINT32_MAX, notifyOutput = UINT32_MAX;
};
