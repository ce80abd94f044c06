#include "ParameterText.h"
#include "RenderOptions.h"
#include "Renderer.h"
#include "engine/PluginProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
    {
        const auto length = static_cast<int> (std::strlen (argv[i]));
        if (! juce::CharPointer_UTF8::isValidString (argv[i], length))
        {
            std::cerr << "nadrel-render: argument " << i << " is not valid UTF-8\n";
            return 2;
        }
        args.add (juce::String::fromUTF8 (argv[i], length));
    }

    const auto parsed = parseRenderOptions (args);
    if (parsed.error.isNotEmpty())
    {
        std::cerr << "nadrel-render: " << parsed.error << "\n";
        return 2;
    }

    if (parsed.options.help)
    {
        std::cout << renderUsage();
        return 0;
    }

    if (parsed.options.listParameters)
    {
        NadrelProcessor processor;
        for (const auto& line : ParameterText::describeAll (processor.parameters))
            std::cout << line << "\n";
        return 0;
    }

    const bool interactive = isatty (fileno (stderr)) != 0;
    auto progress = [] (double fraction) {
        std::cerr << "\rrendering " << juce::roundToInt (fraction * 100.0) << " %" << std::flush;
    };

    const auto result = render (parsed.options, interactive ? std::function<void (double)> (progress) : std::function<void (double)> {});
    if (interactive)
        std::cerr << "\r              \r";

    if (result.exitCode != 0)
    {
        std::cerr << "nadrel-render: " << result.error << "\n";
        return result.exitCode;
    }

    std::cout << describe (result.summary) << "\n";
    return 0;
}
