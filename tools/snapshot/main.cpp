#include "PngFile.h"
#include "Snapshot.h"
#include "SnapshotOptions.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>

namespace
{
// The process's HOME for its lifetime: a fresh folder, so the settings it reads and writes
// are its own and the picture never depends on what the user has stored. Removed at the end.
class ScratchHome
{
public:
    ScratchHome()
    {
        std::error_code ec;
        auto pattern = (std::filesystem::temp_directory_path (ec) / "nadrel-snapshot-XXXXXX").string();
        if (ec || ::mkdtemp (pattern.data()) == nullptr)
            return;
        folder = pattern;
        ::setenv ("HOME", folder.c_str(), 1);
    }

    ~ScratchHome()
    {
        std::error_code ec;
        if (! folder.empty())
            std::filesystem::remove_all (folder, ec);
    }

    bool made() const noexcept { return ! folder.empty(); }

private:
    std::string folder;
};

int run (const SnapshotOptions& options)
{
    juce::ScopedJuceInitialiser_GUI juce;

    const auto result = takeSnapshot (options);
    if (result.exitCode != 0)
    {
        std::cerr << "nadrel-snapshot: " << result.error << "\n";
        return result.exitCode;
    }

    if (const auto error = writePng (result.image, options.output); error.isNotEmpty())
    {
        std::cerr << "nadrel-snapshot: " << error << "\n";
        return 1;
    }
    std::cout << "wrote " << options.output.getFullPathName() << " (" << result.image.getWidth() << " x "
              << result.image.getHeight() << ")\n";
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        const auto length = static_cast<int> (std::strlen (argv[i]));
        if (! juce::CharPointer_UTF8::isValidString (argv[i], length))
        {
            std::cerr << "nadrel-snapshot: argument " << i << " is not valid UTF-8\n";
            return 2;
        }
        args.add (juce::String::fromUTF8 (argv[i], length));
    }

    const auto parsed = parseSnapshotOptions (args);
    if (parsed.error.isNotEmpty())
    {
        std::cerr << "nadrel-snapshot: " << parsed.error << "\n";
        return 2;
    }
    if (parsed.options.help)
    {
        std::cout << snapshotUsage();
        return 0;
    }

    // Made before JUCE starts, so nothing reads the user's real home folder.
    ScratchHome home;
    if (! home.made())
    {
        std::cerr << "nadrel-snapshot: cannot make a scratch home folder\n";
        return 1;
    }
    return run (parsed.options);
}
