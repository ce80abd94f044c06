/*
 * Runs the install script once per test program and hands every caller the same folder, or the
 * same failure reason.
 */
#include "InstalledPlugins.h"

#include "Subprocess.h"
#include "Waiting.h"

namespace InstalledPlugins
{
juce::File home (juce::String& error)
{
    // A function-local static, so the script runs only on the first call; later calls, including
    // after a failure, reuse the result.
    static const auto installed = [] {
        using namespace std::chrono_literals;
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("installed");
        const auto log = folder.getSiblingFile ("install-files.log").getFullPathName().toStdString();
        Subprocess install ({ { NADREL_INSTALL_SCRIPT, NADREL_BUILD_DIR, folder.getFullPathName().toStdString() }, {}, log });
        waitFor (60s, [&] { return ! install.isRunning(); });
        return std::make_pair (install.exitCode() == 0 ? folder : juce::File(),
                               juce::String ("install-files.sh failed:\n") + install.logTail());
    }();

    // The failure text is copied into error on every call, not just the first.
    if (installed.first == juce::File())
        error = installed.second;
    return installed.first;
}
} // namespace InstalledPlugins
