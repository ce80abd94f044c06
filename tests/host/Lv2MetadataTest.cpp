#include "FactoryExpectation.h"
#include "InstalledLv2Test.h"
#include "Subprocess.h"
#include "Waiting.h"

#include <gtest/gtest.h>

#include <lv2/port-groups/port-groups.h>
#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>
#include <lv2/units/units.h>

#include <fstream>
#include <set>

// What LV2 hosts read from the installed bundle, through lilv (as jalv, Ardour and Carla do).

namespace
{
const std::string uri = NADREL_LV2_URI;
const char* const lv2Core = "http://lv2plug.in/ns/lv2core#";
const char* const doap = "http://usefulinc.com/ns/doap#";
const char* const foaf = "http://xmlns.com/foaf/0.1/";

std::string text (const LilvNode* node)
{
    return node != nullptr ? lilv_node_as_string (node) : std::string();
}

// The project version's minor and micro parts, which LV2 carries (the URI holds the major).
std::pair<int, int> projectMinorMicro()
{
    const auto parts = juce::StringArray::fromTokens (NADREL_VERSION, ".", {});
    return { parts[1].getIntValue(), parts[2].getIntValue() };
}
} // namespace

class Lv2Metadata : public InstalledLv2Test
{
protected:
    std::string value (const std::string& subject, const std::string& predicate)
    {
        auto* found = lilv_world_get (world->get(), world->uri (subject), world->uri (predicate), nullptr);
        const auto result = text (found);
        lilv_node_free (found);
        return result;
    }

    const LilvPort* port (uint32_t index) const { return lilv_plugin_get_port_by_index (plugin, index); }
};

// The manifest alone is what a host reads to choose between two bundles of one plug-in, so
// the versions must be there; lilv has read nothing else of the plug-in before this test asks.
TEST_F (Lv2Metadata, VersionsInManifestAndData)
{
    const auto [minor, micro] = projectMinorMicro();
    for (const auto* file : { "manifest.ttl", "dsp.ttl" })
    {
        std::ifstream in (bundle.getChildFile (file).getFullPathName().toStdString());
        const std::string content ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        EXPECT_NE (content.find ("lv2:minorVersion " + std::to_string (minor) + " ;"), std::string::npos) << file;
        EXPECT_NE (content.find ("lv2:microVersion " + std::to_string (micro) + " ;"), std::string::npos) << file;
    }
    EXPECT_EQ (value (uri, std::string (lv2Core) + "minorVersion"), std::to_string (minor));
    EXPECT_EQ (value (uri, std::string (lv2Core) + "microVersion"), std::to_string (micro));
}

// Ports 0-1 the track, 2-3 the sidechain (marked so, in a group that is the main input's side
// chain), 4-5 the output, each named after its bus and side.
TEST_F (Lv2Metadata, SidechainPortsAreMarkedAndNamed)
{
    const auto* isSideChain = world->uri (std::string (lv2Core) + "isSideChain");
    const auto* audioPort = world->uri (LV2_CORE__AudioPort);
    const auto* inputPort = world->uri (LV2_CORE__InputPort);
    const auto* groupOf = world->uri (LV2_PORT_GROUPS__group);

    const std::vector<std::string> names { "Input L", "Input R", "Sidechain L", "Sidechain R", "Output L", "Output R" };
    for (uint32_t i = 0; i < names.size(); ++i)
    {
        ASSERT_NE (port (i), nullptr);
        EXPECT_TRUE (lilv_port_is_a (plugin, port (i), audioPort)) << i;
        EXPECT_EQ (lilv_port_is_a (plugin, port (i), inputPort), i < 4) << i;
        EXPECT_EQ (lilv_port_has_property (plugin, port (i), isSideChain), i == 2 || i == 3) << "port " << i;
        auto* name = lilv_port_get_name (plugin, port (i));
        EXPECT_EQ (text (name), names[i]);
        lilv_node_free (name);
    }
    // Hosts store connections by symbol: those stay JUCE's.
    EXPECT_EQ (text (lilv_port_get_symbol (plugin, port (2))), "audio_in_3");

    auto* mainInput = lilv_plugin_get_value (plugin, world->uri (LV2_PORT_GROUPS__mainInput));
    auto* sidechainGroup = lilv_port_get (plugin, port (2), groupOf);
    ASSERT_NE (lilv_nodes_size (mainInput), 0u);
    ASSERT_NE (sidechainGroup, nullptr);
    auto* sideChainOf = lilv_world_get (world->get(), sidechainGroup, world->uri (LV2_PORT_GROUPS__sideChainOf), nullptr);
    EXPECT_EQ (text (sideChainOf), text (lilv_nodes_get_first (mainInput)));
    lilv_node_free (sideChainOf);
    lilv_node_free (sidechainGroup);
    lilv_nodes_free (mainInput);
}

// A class that fits, the maker's name, and no empty mailbox or homepage (lilv made those into
// the address of dsp.ttl).
TEST_F (Lv2Metadata, ClassAndAuthor)
{
    EXPECT_EQ (text (lilv_plugin_class_get_uri (lilv_plugin_get_class (plugin))), std::string (lv2Core) + "DynamicsPlugin");

    auto* name = lilv_plugin_get_author_name (plugin);
    auto* email = lilv_plugin_get_author_email (plugin);
    auto* homepage = lilv_plugin_get_author_homepage (plugin);
    EXPECT_EQ (text (name), "Kolvane Audio");
    EXPECT_EQ (email, nullptr) << text (email);
    EXPECT_EQ (homepage, nullptr) << text (homepage);
    for (auto* node : { name, email, homepage })
        lilv_node_free (node);
}

// Every continuous parameter has its unit; choices and switches have none.
TEST_F (Lv2Metadata, ParametersHaveUnits)
{
    const std::map<std::string, std::string> expected {
        { "depth", LV2_UNITS__pc },     { "attack", LV2_UNITS__ms },    { "release", LV2_UNITS__ms },     { "mix", LV2_UNITS__pc },
        { "output", LV2_UNITS__db },    { "threshold", LV2_UNITS__db }, { "focusLow", LV2_UNITS__hz },    { "focusHigh", LV2_UNITS__hz },
        { "reverbSize", LV2_UNITS__pc }, { "preDelay", LV2_UNITS__ms }, { "damping", LV2_UNITS__khz },    { "reverbLevel", LV2_UNITS__db },
        { "carve", LV2_UNITS__pc },     { "reverbType", "" },           { "reverbCharacter", "" },        { "bypass", "" },
        { "listen", "" },               { "autoGain", "" },             { "thresholdAuto", "" },
    };

    auto* writable = lilv_plugin_get_value (plugin, world->uri (LV2_PATCH__writable));
    ASSERT_EQ (lilv_nodes_size (writable), expected.size());
    lilv_nodes_free (writable);

    for (const auto& [id, unit] : expected)
        EXPECT_EQ (value (uri + ":" + id, LV2_UNITS__unit), unit) << id;
}

// The five factory presets, each with its label and a state.
TEST_F (Lv2Metadata, FactoryPresetsAreListed)
{
    auto* presets = lilv_plugin_get_related (plugin, world->uri (LV2_PRESETS__Preset));
    std::set<std::string> labels;
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world->get(), preset);
        labels.insert (value (text (preset), LILV_NS_RDFS "label"));
        EXPECT_FALSE (value (text (preset), "http://lv2plug.in/ns/ext/state#state").empty()) << text (preset);
    }
    lilv_nodes_free (presets);

    const auto names = FactoryExpectation::presetNames();
    std::set<std::string> expected;
    for (const auto& name : names)
        expected.insert (name.toStdString());
    EXPECT_EQ (labels, expected);
}

// sord_validate against the LV2 schemas reports only what JUCE's parameter description
// needs: jalv and others read lv2:toggled and lv2:enumeration on a parameter, which the schema
// allows on ports only. Everything else is fixed in the bundle.
TEST_F (Lv2Metadata, ValidatorFindsOnlyTheParameterPortProperties)
{
    const auto log = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("lv2_validate.log");
    std::vector<std::string> arguments { NADREL_LV2_VALIDATE };
    for (const auto* file : { "manifest.ttl", "dsp.ttl", "ui.ttl", "presets.ttl" })
        arguments.push_back (bundle.getChildFile (file).getFullPathName().toStdString());

    Subprocess validate ({ arguments, {}, log.getFullPathName().toStdString() });
    ASSERT_TRUE (waitFor (std::chrono::seconds (60), [&] { return ! validate.isRunning(); }));

    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    int errors = 0, allowed = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        if (! lines[i].startsWith ("error:"))
            continue;
        ++errors;
        const bool portPropertyOnParameter = lines[i].contains ("Subject not in domain <http://lv2plug.in/ns/lv2core#Port>")
                                             && lines[i + 1].trim().startsWith (uri + ":")
                                             && lines[i + 2].trim() == juce::String (lv2Core) + "portProperty";
        if (portPropertyOnParameter)
            ++allowed;
        else
            ADD_FAILURE() << lines.joinIntoString ("\n", i, 4);
    }
    EXPECT_EQ (errors, allowed);
    EXPECT_GT (lines.size(), 0) << "the validator printed nothing";
}
