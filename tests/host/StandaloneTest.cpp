#include "DummyJackServer.h"
#include "VirtualDisplay.h"
#include "VoiceOverTrack.h"
#include "Waiting.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <fstream>
#include <unistd.h>

// The standalone app as a Linux user meets it: started from a terminal without a display, and
// as a JACK client in a patchbay, the voice routed to its sidechain ports.

namespace
{
using namespace std::chrono_literals;

std::string homeFolder()
{
    return std::getenv ("HOME");
}

// Runs the app with these arguments and environment to its end; its exit code and output.
std::pair<int, std::string> runToEnd (std::vector<std::string> arguments, std::vector<std::pair<std::string, std::string>> environment)
{
    static int count = 0;
    const auto log = homeFolder() + "/standalone-" + std::to_string (++count) + ".log";
    arguments.insert (arguments.begin(), NADREL_STANDALONE);
    Subprocess app ({ arguments, environment, log });
    waitFor (20s, [&] { return ! app.isRunning(); });
    app.stop();
    std::ifstream in (log);
    return { app.exitCode(), std::string ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>()) };
}
} // namespace

TEST (StandaloneCommandLine, HelpPrintsUsage)
{
    const auto [code, output] = runToEnd ({ "--help" }, { { "DISPLAY", "" } });
    EXPECT_EQ (code, 0);
    EXPECT_EQ (output.rfind ("usage: Nadrel", 0), 0u) << output;
    EXPECT_NE (output.find ("\"Sidechain L\""), std::string::npos) << output;
}

TEST (StandaloneCommandLine, WithoutADisplayItSaysSoAndExitsWithOne)
{
    for (const auto& display : { std::string(), std::string (":nothing-there") })
    {
        const auto [code, output] = runToEnd ({}, { { "DISPLAY", display } });
        EXPECT_EQ (code, 1) << "DISPLAY=" << display;
        EXPECT_EQ (output, "Nadrel needs a graphical display; for files use nadrel-render\n") << "DISPLAY=" << display;
    }
}

TEST (StandaloneCommandLine, AnUnknownArgumentIsABadCommandLine)
{
    const auto [code, output] = runToEnd ({ "--volume=11" }, { { "DISPLAY", "" } });
    EXPECT_EQ (code, 2);
    EXPECT_NE (output.find ("--volume=11"), std::string::npos) << output;
}

// First start, nothing remembered, a JACK server running: the app joins it with its ports
// named after Nadrel's buses, and a voice routed to the sidechain ports ducks the track.
TEST (StandaloneOnJack, NamedPortsAndAVoiceOnTheSidechainDucksTheTrack)
{
    for (const auto* program : { NADREL_JACKD, NADREL_XVFB })
        ASSERT_EQ (access (program, X_OK), 0) << program << " is not installed (scripts/deps.sh installs jackd2 and xvfb)";

    VirtualDisplay display;
    ASSERT_FALSE (display.name().empty()) << "Xvfb did not start:\n" << display.whyNot();
    DummyJackServer jack (4, 2);
    if (jack.probe() == nullptr)
        GTEST_SKIP() << "jackd cannot run a dummy server on this machine:\n" << jack.whyNot();
    auto& probe = *jack.probe();

    // A home of its own: nothing remembered from earlier runs.
    const auto home = homeFolder() + "/standalone-home-" + jack.name();
    ASSERT_TRUE (juce::File (home).createDirectory());
    auto environment = jack.environment();
    environment.emplace_back ("DISPLAY", display.name());
    environment.emplace_back ("HOME", home);
    Subprocess app ({ { NADREL_STANDALONE }, environment, jack.logPath ("standalone") });

    const std::vector<std::string> inputs { "Nadrel:Input L", "Nadrel:Input R", "Nadrel:Sidechain L", "Nadrel:Sidechain R" };
    const std::vector<std::string> outputs { "Nadrel:Output L", "Nadrel:Output R" };
    // Waits for the ports under their names, not for a count of ports: under heavy load the test
    // once counted six Nadrel ports and a moment later found none of them by name.
    const auto allNamed = [&] {
        for (const auto& port : inputs)
            if (! probe.portExists (port, JackPortIsInput))
                return false;
        for (const auto& port : outputs)
            if (! probe.portExists (port, JackPortIsOutput))
                return false;
        return true;
    };
    const bool appeared = waitFor (30s, [&] { return allNamed() || ! app.isRunning(); });
    ASSERT_TRUE (appeared && app.isRunning()) << "the app did not join the JACK server:\n" << app.logTail();
    for (const auto& port : inputs)
        EXPECT_TRUE (probe.portExists (port, JackPortIsInput)) << port;
    for (const auto& port : outputs)
        EXPECT_TRUE (probe.portExists (port, JackPortIsOutput)) << port;

    // The choice is remembered for the next start.
    const auto rememberedType = [&] {
        juce::PropertiesFile::Options options;
        options.applicationName = "Nadrel";
        options.filenameSuffix = ".settings";
        const juce::PropertiesFile settings (juce::File (home).getChildFile (".config/Nadrel.settings"), options);
        const auto setup = settings.getXmlValue ("audioSetup");
        return setup != nullptr ? setup->getStringAttribute ("deviceType") : juce::String();
    };
    EXPECT_TRUE (waitFor (10s, [&] { return rememberedType() == "JACK"; })) << "remembered: " << rememberedType();

    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (probe.connectPorts (probe.outputName (i), inputs[size_t (i)])) << inputs[size_t (i)];
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (probe.connectPorts (outputs[size_t (i)], probe.inputName (i)));

    const auto played = VoiceOverTrack::channels (DummyJackServer::sampleRate);
    probe.setSignal (played);
    ASSERT_TRUE (probe.playAndRecordWithoutXruns (20s)) << "the server stopped running periods:\n" << jack.whyNot();
    ASSERT_TRUE (app.isRunning()) << "the app died while playing:\n" << app.logTail();

    const auto levels = VoiceOverTrack::measure (played, probe.recorded (0), probe.recorded (1), DummyJackServer::sampleRate);
    EXPECT_NEAR (levels.aloneDb, levels.trackDb, 0.5) << "the track alone does not come through unchanged (takes with an xrun: "
                                                      << probe.xrunTakes() << ")";
    EXPECT_LT (levels.withVoiceDb, levels.aloneDb - 2.0) << "the voice on the sidechain ports does not push the track back";
    EXPECT_NEAR (levels.afterwardsDb, levels.aloneDb, 1.0) << "the track does not come forward again";
}
