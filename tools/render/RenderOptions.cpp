#include "RenderOptions.h"

namespace
{
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

juce::String renderUsage()
{
    return "Usage: nadrel-render TRACK -o OUT [options]\n"
           "Renders TRACK through Nadrel, with an optional sidechain voice, and writes OUT in the\n"
           "track's format.\n"
           "\n"
           "Options:\n"
           "  -o, --output OUT        output file (must differ from the inputs)\n"
           "  --sidechain FILE        mono or stereo sidechain at the track's sample rate\n"
           "  --preset NAME|FILE      start from a factory or user preset, by its name, or from a\n"
           "                          preset file; each --set after it changes one value\n"
           "  --set ID=VALUE          set a parameter in its own units and text, e.g.\n"
           "                          threshold=-30, focusHigh=2k, reverbType=Hall, bypass=on\n"
           "  --block N               host block size in samples (default 512)\n"
           "  --tail SECONDS          extra time rendered after the track (default: the plug-in's tail)\n"
           "  --readings FILE.csv     write the plug-in's readings every 10 ms\n"
           "  --float                 write 32-bit float samples\n"
           "  --list-parameters       print every parameter (ID, name, range, default) and exit\n"
           "  -h, --help              print this help and exit\n"
           "\n"
           "Exit status: 0 success, 1 a file could not be read or written, 2 a bad command line.\n";
}

ParsedOptions parseRenderOptions (const juce::StringArray& args)
{
    ParsedOptions parsed;
    auto& o = parsed.options;
    juce::StringArray positional;

    auto fail = [&parsed] (const juce::String& message) {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        auto needValue = [&] (juce::String& value) {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };

        juce::String value;
        if (arg == "-h" || arg == "--help")
            o.help = true;
        else if (arg == "--list-parameters")
            o.listParameters = true;
        else if (arg == "--float")
            o.floatOutput = true;
        else if (arg == "-o" || arg == "--output")
        {
            if (! needValue (value))
                return fail (arg + " needs a file name");
            o.output = fileFromArgument (value);
        }
        else if (arg == "--sidechain")
        {
            if (! needValue (value))
                return fail ("--sidechain needs a file name");
            o.sidechain = fileFromArgument (value);
        }
        else if (arg == "--readings")
        {
            if (! needValue (value))
                return fail ("--readings needs a file name");
            o.readings = fileFromArgument (value);
        }
        else if (arg == "--preset")
        {
            if (o.preset.isNotEmpty())
                return fail ("only one --preset can be given");
            if (! needValue (value) || value.trim().isEmpty())
                return fail ("--preset needs a preset name or a preset file");
            o.preset = value;
            o.settingsBeforePreset = o.settings.size();
        }
        else if (arg == "--set")
        {
            if (! needValue (value) || ! value.containsChar ('='))
                return fail ("--set needs ID=VALUE, for example --set depth=80");
            o.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     value.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--block")
        {
            if (! needValue (value) || ! value.containsOnly ("0123456789") || value.isEmpty() || value.length() > 6)
                return fail ("--block needs a whole number of samples from 1 to 65536");
            o.blockSize = value.getIntValue();
            if (o.blockSize < 1 || o.blockSize > 65536)
                return fail ("--block needs a whole number of samples from 1 to 65536");
        }
        else if (arg == "--tail")
        {
            if (! needValue (value) || ! value.containsOnly ("0123456789.") || ! value.containsAnyOf ("0123456789"))
                return fail ("--tail needs a number of seconds (0 or more)");
            o.tailSeconds = value.getDoubleValue();
            if (o.tailSeconds > 3600.0)
                return fail ("--tail is limited to 3600 seconds");
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return fail ("unknown option " + arg + " (see --help)");
        else
            positional.add (arg);
    }

    if (o.help || o.listParameters)
        return parsed;

    if (positional.size() != 1)
        return fail (positional.isEmpty() ? "no TRACK given (see --help)" : "more than one TRACK given: " + positional.joinIntoString (" "));

    o.track = fileFromArgument (positional[0]);
    if (o.output == juce::File())
        return fail ("no output given: add -o OUT");

    return parsed;
}
