#include "FactoryExpectation.h"
#include "InstalledLv2Test.h"

#include <gtest/gtest.h>

#include <lv2/patch/patch.h>
#include <lv2/presets/presets.h>

// A host learns the values of the plug-in's parameters (LV2 patch properties) only from the
// patch:Set messages the plug-in sends. These tests play a minimal host on lilv and read
// them: after instantiation (unasked, and asked with patch:Get), after a state restore and
// after a preset load. jalv and Ardour's generic editor ask with patch:Get; JUCE's wrapper
// alone never answers, and both show every parameter at 0.

namespace
{
const std::string uri = NADREL_LV2_URI;

// The parameter IDs and values of a set of patch:Set messages from this plug-in.
std::map<juce::String, float> byParameterId (const std::map<std::string, float>& reported)
{
    std::map<juce::String, float> values;
    for (const auto& [property, value] : reported)
        if (property.rfind (uri + ":", 0) == 0)
            values[juce::String (property.substr (uri.size() + 1))] = value;
    return values;
}

std::string presetUri (Lv2World& world, const LilvPlugin* plugin, const juce::String& label)
{
    std::string found;
    auto* presets = lilv_plugin_get_related (plugin, world.uri (LV2_PRESETS__Preset));
    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        lilv_world_load_resource (world.get(), preset);
        auto* name = lilv_world_get (world.get(), preset, world.uri (LILV_NS_RDFS "label"), nullptr);
        if (name != nullptr && label == lilv_node_as_string (name))
            found = lilv_node_as_uri (preset);
        lilv_node_free (name);
    }
    lilv_nodes_free (presets);
    return found;
}
} // namespace

class Lv2ReadBack : public InstalledLv2Test
{
protected:
    // The defaults as the bundle declares them (lv2:default of each parameter).
    std::map<juce::String, float> declaredDefaults()
    {
        std::map<juce::String, float> defaults;
        auto* writable = lilv_plugin_get_value (plugin, world->uri (LV2_PATCH__writable));
        LILV_FOREACH (nodes, i, writable)
        {
            const auto* parameter = lilv_nodes_get (writable, i);
            auto* fallback = lilv_world_get (world->get(), parameter, world->uri (LV2_CORE__default), nullptr);
            if (fallback != nullptr)
                defaults[juce::String (std::string (lilv_node_as_uri (parameter)).substr (uri.size() + 1))] = lilv_node_as_float (fallback);
            lilv_node_free (fallback);
        }
        lilv_nodes_free (writable);
        return defaults;
    }
};

TEST_F (Lv2ReadBack, AfterInstantiationAndWhenAsked)
{
    Lv2Session host (*world, plugin);
    ASSERT_TRUE (host.valid());

    const auto defaults = declaredDefaults();
    ASSERT_EQ (defaults.size(), 19u);

    // Unasked, right after activation: every value, as declared.
    const auto first = byParameterId (host.run());
    EXPECT_EQ (FactoryExpectation::differences (defaults, first), juce::StringArray());

    // Nothing new to say, not even the bypass JUCE's wrapper sets from the "enabled" port in
    // every block.
    for (int block = 0; block < 3; ++block)
    {
        const auto quiet = byParameterId (host.run());
        EXPECT_TRUE (quiet.empty()) << quiet.size() << " values sent unasked, " << quiet.begin()->first;
    }

    // Asked (patch:Get, as jalv and Ardour's editor ask): every value again.
    const auto asked = byParameterId (host.run ({ true, {} }));
    EXPECT_EQ (FactoryExpectation::differences (defaults, asked), juce::StringArray());
}

// A value set by the host comes back from a saved state restored into another instance, and
// so do all the values the state did not change.
TEST_F (Lv2ReadBack, AfterAStateRestore)
{
    Lv2Session first (*world, plugin);
    ASSERT_TRUE (first.valid());
    first.run();
    first.run ({ false, { { uri + ":depth", 33.0f }, { uri + ":reverbCharacter", 5.0f } } });
    first.run();
    auto* state = first.save();
    ASSERT_NE (state, nullptr);

    Lv2Session second (*world, plugin);
    ASSERT_TRUE (second.valid());
    second.run();
    second.restore (state);
    lilv_state_free (state);

    auto expected = declaredDefaults();
    expected["depth"] = 33.0f;
    expected["reverbCharacter"] = 5.0f;
    const auto reported = byParameterId (second.run());
    EXPECT_EQ (FactoryExpectation::differences (expected, reported), juce::StringArray());
}

// A factory preset, loaded as hosts load LV2 presets (its state restored), reports the
// preset's values: the ones it lists and the defaults for the rest.
TEST_F (Lv2ReadBack, AfterAPresetLoad)
{
    const auto defaults = declaredDefaults();
    for (const auto& name : FactoryExpectation::presetNames())
    {
        SCOPED_TRACE (name);
        const auto preset = presetUri (*world, plugin, name);
        ASSERT_FALSE (preset.empty());

        auto* presetNode = lilv_new_uri (world->get(), preset.c_str());
        auto* state = lilv_state_new_from_world (world->get(), static_cast<LV2_URID_Map*> (world->mapFeature()->data), presetNode);
        lilv_node_free (presetNode);
        ASSERT_NE (state, nullptr);

        Lv2Session host (*world, plugin);
        ASSERT_TRUE (host.valid());
        host.run ({ false, { { uri + ":depth", 1.0f } } }); // something the preset must undo
        host.restore (state);
        lilv_state_free (state);

        juce::ValueTree fresh ("Nadrel");
        for (const auto& [id, value] : defaults)
            fresh.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", value } }), nullptr);
        const auto reported = byParameterId (host.run());
        EXPECT_EQ (FactoryExpectation::differences (FactoryExpectation::values (name, fresh), reported), juce::StringArray());
    }
}
