#pragma once

#include "InstalledPlugins.h"
#include "Lv2Session.h"

#include <gtest/gtest.h>

// A test that reads the installed LV2 bundle through lilv, with the LV2 schemas from
// Debian's lv2-dev beside it (as hosts find them in /usr/lib/lv2).
class InstalledLv2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::String error;
        const auto home = InstalledPlugins::home (error);
        ASSERT_TRUE (home.isDirectory()) << error;
        bundle = InstalledPlugins::lv2Bundle (home);
        world = std::make_unique<Lv2World> (bundle.getParentDirectory().getFullPathName().toStdString() + ":" + NADREL_LV2_SCHEMAS);
        plugin = world->plugin (NADREL_LV2_URI);
        ASSERT_NE (plugin, nullptr) << "lilv finds no " << NADREL_LV2_URI << " in " << bundle.getFullPathName();
    }

    juce::File bundle;
    std::unique_ptr<Lv2World> world;
    const LilvPlugin* plugin = nullptr;
};
