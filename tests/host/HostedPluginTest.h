#pragma once

#include "HostedAudio.h"
#include "TestHost.h"

#include <gtest/gtest.h>

// One test per plug-in format: a fresh instance of that format's bundle is loaded before
// each test. Tests prepare it at the rate and block size they need, or load more instances.
//
//     class HostedSomething : public HostedPluginTest {};
//     TEST_P (HostedSomething, ...) { ASSERT_TRUE (prepare (44100.0, 64)); ... }
//     INSTANTIATE_TEST_SUITE_P (Formats, HostedSomething, allBundleFormats, BundleFormatName());
class HostedPluginTest : public ::testing::TestWithParam<BundleFormat>
{
protected:
    void SetUp() override
    {
        plugin = load();
        ASSERT_NE (plugin, nullptr) << formatName (format()) << ": " << loadError;
    }

    BundleFormat format() const { return GetParam(); }
    bool isVst3() const { return format() == BundleFormat::vst3; }

    // Another instance of the same bundle.
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        return TestHost::get().load (format(), sampleRate, blockSize, loadError);
    }

    // Every bus on, then prepared, as a host does before playback.
    bool prepare (double sampleRate = 48000.0, int blockSize = 512)
    {
        return HostedAudio::prepare (*plugin, sampleRate, blockSize);
    }

    // One of the plug-in's parameters by its string ID ("depth"), as this format's host sees it.
    juce::HostedAudioProcessorParameter* parameterWithId (const char* id) const
    {
        return HostedAudio::parameterWithHostId (*plugin, hostParameterId (format(), id));
    }

    // Sets one of the plug-in's parameters as a user types it in; false if the host lacks it.
    // The value reaches the plug-in with the next audio call.
    bool setText (const char* id, const juce::String& text) const
    {
        auto* p = parameterWithId (id);
        if (p != nullptr)
            HostedAudio::setFromText (*p, text);
        return p != nullptr;
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::String loadError;
};

// +24 dBFS for a full-scale input is a reverb running away: the loudest the plug-in can
// legitimately be is about +21 dBFS (Cumulus in Hall at full size, depth, send and output gain).
inline constexpr float runawayPeak = 15.85f;

// What no validator lets through: a sample that is not finite, a subnormal one, or a runaway.
inline void expectCleanOutput (const HostedAudio::SampleFaults& faults)
{
    EXPECT_EQ (faults.nonFinite, 0) << "non-finite output samples";
    EXPECT_EQ (faults.subnormal, 0) << "subnormal output samples";
    EXPECT_LT (faults.peak, runawayPeak) << "the output runs away";
}

inline const auto allBundleFormats = ::testing::Values (BundleFormat::vst3, BundleFormat::lv2);
