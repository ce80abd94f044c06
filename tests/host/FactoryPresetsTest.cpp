/*
 * Checks the factory presets through the routes hosts use to load them. Each test takes the state
 * of an untouched instance as the defaults, moves depth away, loads the preset and compares the
 * resulting values with FactoryExpectation. The two hosted tests also check the preset name and
 * file flag kept in the state's UI node. The VST3 test reads the .vstpreset files in the installed
 * preset folder and applies them through JUCE's VST3 extension. The LV2 test selects the bundle's
 * presets as JUCE programs. The jalv test runs jalv under a virtual display and a dummy JACK
 * server, then reads the values the plug-in reports from jalv's dump.
 */
#include "DummyJackServer.h"
#include "FactoryExpectation.h"
#include "HostedPluginTest.h"
#include "InstalledPlugins.h"
#include "Lv2Session.h"
#include "PluginChunk.h"
#include "VirtualDisplay.h"
#include "Waiting.h"

#include <lv2/presets/presets.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <unistd.h>

// The five factory presets where hosts look for a plug-in's presets: VST3 preset files in
// ~/.vst3/presets/Kolvane Audio/Nadrel, LV2 presets in the bundle. Loading one in a host must
// equal choosing it in Nadrel's own menu: the preset's values, its name, not modified.

namespace
{
using namespace std::chrono_literals;

// The state of an instance nobody has touched, for the values a preset leaves at default.
juce::ValueTree freshState (BundleFormat format)
{
    juce::String error;
    auto plugin = TestHost::get().load (format, 48000.0, 512, error);
    // A failed load or prepare gives an invalid tree, which would then supply no defaults to the
    // comparison.
    if (plugin == nullptr || ! HostedAudio::prepare (*plugin, 48000.0, 512))
        return {};
    // Two blocks run before the state is read, just as after each change in the tests below.
    HostedAudio::runBlocks (*plugin, 2);
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    plugin->releaseResources();
    return PluginChunk::inHostState (state, format);
}

// The last value jalv's dump shows the plug-in reporting for each parameter, and how many
// times it reported each.
struct Reported
{
    std::map<juce::String, float> values;
    std::map<juce::String, int> counts;
};

// Lines starting with "## " open a section, and only "## Plugin => UI" sections count. Inside one,
// a patch:property line naming this plug-in's URI sets the current ID, and the next patch:value
// line gives its value. The ID is then cleared, so a stray value line is ignored. A missing or
// half-written log simply yields fewer entries.
Reported reportedByPlugin (const std::string& logFile)
{
    Reported reported;
    std::ifstream in (logFile);
    const std::string property = std::string ("\tpatch:property <") + NADREL_LV2_URI + ":";
    bool fromPlugin = false;
    juce::String id;
    for (std::string line; std::getline (in, line);)
    {
        if (line.rfind ("## ", 0) == 0)
            fromPlugin = line.rfind ("## Plugin => UI", 0) == 0;
        else if (fromPlugin && line.rfind (property, 0) == 0)
            id = juce::String (line.substr (property.size())).upToFirstOccurrenceOf (">", false, false);
        else if (fromPlugin && id.isNotEmpty() && line.rfind ("\tpatch:value \"", 0) == 0)
        {
            // 14 is the length of the tab, "patch:value", space and quote prefix; the value runs
            // up to the closing quote.
            reported.values[id] = juce::String (line.substr (14)).upToFirstOccurrenceOf ("\"", false, false).getFloatValue();
            ++reported.counts[id];
            id.clear();
        }
    }
    return reported;
}

// A .vstpreset file loaded as VST3 hosts load it (Steinberg's PresetFile, through JUCE).
bool loadVst3Preset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& data)
{
    // getExtensions calls visitVST3Client only for a VST3 instance; for any other format, or when
    // setPreset fails, loaded stays false.
    struct Loader : juce::ExtensionsVisitor
    {
        explicit Loader (const juce::MemoryBlock& d) : data (d) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (data); }
        const juce::MemoryBlock& data;
        bool loaded = false;
    } loader (data);
    plugin.getExtensions (loader);
    return loader.loaded;
}

// The plug-in's own state after a preset was loaded: its values and the menu's bookkeeping.
void expectFactoryPreset (const juce::ValueTree& state, const juce::String& name, const juce::ValueTree& fresh)
{
    // An ASSERT inside a void helper returns from the helper only, so the calling test carries on.
    ASSERT_TRUE (state.isValid());
    const auto expected = FactoryExpectation::values (name, fresh);
    EXPECT_EQ (FactoryExpectation::differences (expected, FactoryExpectation::parameterValues (state)), juce::StringArray());

    const auto ui = state.getChildWithName ("UI");
    EXPECT_EQ (ui.getProperty ("presetName").toString(), name) << "the menu does not show the preset";
    // A missing presetFile property reads as false, which passes.
    EXPECT_FALSE (bool (ui.getProperty ("presetFile", false))) << "a factory preset counts as a user preset";
}
} // namespace

TEST (FactoryPresetFiles, EachInstalledVst3PresetGivesItsFactorySnapshot)
{
    juce::String error;
    const auto home = InstalledPlugins::home (error);
    ASSERT_TRUE (home.isDirectory()) << error;
    const auto folder = InstalledPlugins::vst3PresetFolder (home);

    // Only the folder itself is searched, and names are compared as sets, so any missing or extra
    // file fails before any preset is loaded.
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    std::set<juce::String> found, expected;
    for (const auto& file : files)
        found.insert (file.getFileNameWithoutExtension());
    for (const auto& name : FactoryExpectation::presetNames())
        expected.insert (name);
    ASSERT_EQ (found, expected) << "in " << folder.getFullPathName();

    const auto fresh = freshState (BundleFormat::vst3);
    for (const auto& name : FactoryExpectation::presetNames())
    {
        SCOPED_TRACE (name.toStdString());
        // A fresh instance for each preset keeps one preset's values from leaking into the next
        // comparison.
        auto plugin = TestHost::get().load (BundleFormat::vst3, 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
        ASSERT_TRUE (HostedAudio::prepare (*plugin, 48000.0, 512));
        auto* depth = HostedAudio::parameterWithHostId (*plugin, hostParameterId (BundleFormat::vst3, "depth"));
        ASSERT_NE (depth, nullptr);
        // Depth is moved first so that a preset that failed to apply cannot pass by matching the
        // defaults.
        HostedAudio::setFromText (*depth, "5"); // something the preset must undo
        HostedAudio::runBlocks (*plugin, 2);

        juce::MemoryBlock data;
        ASSERT_TRUE (folder.getChildFile (name + ".vstpreset").loadFileAsData (data));
        ASSERT_TRUE (loadVst3Preset (*plugin, data));
        HostedAudio::runBlocks (*plugin, 2);

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        expectFactoryPreset (PluginChunk::inHostState (state, BundleFormat::vst3), name, fresh);
        plugin->releaseResources();
    }
}

// JUCE's LV2 host offers a bundle's presets as programs.
TEST (FactoryPresetFiles, EachLv2PresetGivesItsFactorySnapshot)
{
    juce::String error;
    auto plugin = TestHost::get().load (BundleFormat::lv2, 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    ASSERT_TRUE (HostedAudio::prepare (*plugin, 48000.0, 512));

    std::set<juce::String> programs, expected;
    // Program names must be exactly the factory names, no more and no fewer.
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        programs.insert (plugin->getProgramName (i));
    for (const auto& name : FactoryExpectation::presetNames())
        expected.insert (name);
    ASSERT_EQ (programs, expected);

    const auto fresh = freshState (BundleFormat::lv2);
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
    {
        const auto name = plugin->getProgramName (i);
        SCOPED_TRACE (name.toStdString());
        // One instance serves every program, so depth is moved again before each one and each
        // program has to overwrite it.
        HostedAudio::setFromText (*HostedAudio::parameterWithHostId (*plugin, hostParameterId (BundleFormat::lv2, "depth")), "5");
        HostedAudio::runBlocks (*plugin, 2);
        plugin->setCurrentProgram (i);
        HostedAudio::runBlocks (*plugin, 2);

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        expectFactoryPreset (PluginChunk::inHostState (state, BundleFormat::lv2), name, fresh);
    }
    plugin->releaseResources();
}

// jalv loads each preset as a user does (jalv.gtk3 --preset); the plug-in then reports the
// preset's values, once after it is activated and once when jalv's editor asks for them.
TEST (FactoryPresetFiles, JalvLoadsEachLv2Preset)
{
    for (const auto* program : { NADREL_JACKD, NADREL_JALV_GTK, NADREL_XVFB, NADREL_STDBUF })
        ASSERT_EQ (access (program, X_OK), 0) << program << " is not installed (scripts/deps.sh installs jackd2, jalv and xvfb)";

    VirtualDisplay display;
    ASSERT_FALSE (display.name().empty()) << "Xvfb did not start:\n" << display.whyNot();
    DummyJackServer jack (0, 0);
    // A machine that cannot host the dummy server skips the test instead of failing it.
    if (jack.probe() == nullptr)
        GTEST_SKIP() << "jackd cannot run a dummy server on this machine:\n" << jack.whyNot();

    const auto lv2Folder = bundleOf (BundleFormat::lv2).getParentDirectory().getFullPathName().toStdString();
    Lv2World world (lv2Folder);
    const auto* plugin = world.plugin (NADREL_LV2_URI);
    ASSERT_NE (plugin, nullptr);

    auto environment = jack.environment();
    // LV2_PATH points at the folder holding the bundle, so jalv finds the plug-in there.
    environment.emplace_back ("LV2_PATH", lv2Folder);
    environment.emplace_back ("DISPLAY", display.name());

    const auto fresh = freshState (BundleFormat::lv2);
    // Lists the preset nodes related to the plug-in; each preset's own data is loaded before its
    // label is read, and a missing label gives an empty name.
    auto* presets = lilv_plugin_get_related (plugin, world.uri (LV2_PRESETS__Preset));
    int loaded = 0;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world.get(), preset);
        auto* label = lilv_world_get (world.get(), preset, world.uri (LILV_NS_RDFS "label"), nullptr);
        const juce::String name (label != nullptr ? lilv_node_as_string (label) : "");
        lilv_node_free (label);
        SCOPED_TRACE (name.toStdString());

        // Each jalv run writes its own numbered log, so the reports of one preset are never read
        // for another.
        const auto log = jack.logPath ("jalv-preset-" + std::to_string (++loaded));
        // Line-buffered, so each report reaches the log when jalv prints it.
        Subprocess jalv ({ { NADREL_STDBUF, "-oL", NADREL_JALV_GTK, "-g", "-d", "-p", lilv_node_as_uri (preset), "--jack-name", "nadrel-jalv",
                             "-x", NADREL_LV2_URI },
                           environment,
                           log });
        const bool reportedTwice = waitFor (30s, [&] {
            const auto reported = reportedByPlugin (log);
            // The wait succeeds once 19 distinct parameter IDs have each been reported at least
            // twice, once after activation and once for the editor. It also ends early if jalv
            // exits.
            return (reported.counts.size() == 19
                    && std::all_of (reported.counts.begin(), reported.counts.end(), [] (const auto& entry) { return entry.second >= 2; }))
                   || ! jalv.isRunning();
        });
        // A timeout, or jalv exiting, fails the preset; its log tail explains why.
        ASSERT_TRUE (reportedTwice && jalv.isRunning()) << "jalv did not run the plug-in with the preset:\n" << jalv.logTail();
        jalv.stop();

        const auto reported = reportedByPlugin (log);
        // Only the last value reported for each ID is compared.
        EXPECT_EQ (FactoryExpectation::differences (FactoryExpectation::values (name, fresh), reported.values), juce::StringArray());
    }
    lilv_nodes_free (presets);
    // Every one of the five factory presets must have been found and run through jalv.
    EXPECT_EQ (loaded, 5);
}
