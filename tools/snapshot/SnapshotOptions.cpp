/*
 * Turns the tool's command-line words into SnapshotOptions and builds its help text.
 * parseSnapshotOptions walks the words once, and an option that takes a value consumes the next
 * word. The first bad option ends parsing with a message. Scales and control names are checked
 * against the same lists the help prints. Other words, a lone "-" included, are collected, and
 * exactly one must be a .png path unless help was asked for.
 */
#include "SnapshotOptions.h"

#include "WidgetTable.h"
#include "engine/NumberText.h"
#include "state/Settings.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each window scale as juce::String writes it, comma-separated, for the help and the --scale
// error.
juce::String offeredScales()
{
    juce::StringArray texts;
    for (auto scale : Settings::windowScales)
        texts.add (juce::String (scale));
    return texts.joinIntoString (", ");
}

// The controls' names, a few to a line, indented under the options' descriptions.
juce::String controlNames()
{
    juce::String text, line;
    for (const auto& name : WidgetTable::names())
    {
        // Flushes before a name would take the line past 56 characters, but only a non-empty line,
        // so an overlong name still gets a line of its own.
        if (line.isNotEmpty() && line.length() + name.length() > 56)
        {
            text << "                        " << line.trimEnd() << "\n";
            line.clear();
        }
        line << name << ", ";
    }
    // The last line loses its trailing ", "; every line is indented 24 spaces.
    return text + "                        " + line.dropLastCharacters (2) + "\n";
}

// A plain decimal number, all of the text (no sign, no exponent, no units).
bool readNumber (const juce::String& text, double& value)
{
    // Rejects empty text, signs, exponents, spaces, text with no digit such as ".", and more than
    // one point.
    if (text.isEmpty() || ! text.containsOnly ("0123456789.") || ! text.containsAnyOf ("0123456789")
        || text.indexOfChar ('.') != text.lastIndexOfChar ('.'))
        return false;
    value = NumberText::toDouble (text);
    return std::isfinite (value);
}
} // namespace

juce::String snapshotUsage()
{
    return "Usage: nadrel-snapshot OUT.png [options]\n"
           "Draws Nadrel's editor, or one of its controls, offscreen into a PNG of exactly the\n"
           "window's (or the control's panel's) size at the chosen scale. No display is needed.\n"
           "The settings file it reads is a scratch one, so your own stored settings never\n"
           "change the picture and are never changed.\n"
           "\n"
           "Options:\n"
           "  --scale F             window size: "
           + offeredScales()
           + " (default 1)\n"
             "  --advanced            open the advanced panel\n"
             "  --set ID=VALUE        set a parameter in its own units and text, as nadrel-render\n"
             "                        does: threshold=-30, focusHigh=2k, reverbType=Hall, bypass=on\n"
             "  --play SECONDS        first play the demo material (a music bed, a voice-like signal\n"
             "                        on the sidechain) in 512-sample blocks at 48 kHz, refreshing the\n"
             "                        editor every 16 ms of audio time\n"
             "  --no-sidechain        play (and show) the plug-in with its sidechain bus disabled\n"
             "  --widget NAME         draw one control on a small panel instead of the editor;\n"
             "                        --widget gallery draws every control with its name. Controls:\n"
           + controlNames()
           + "  -h, --help            print this help and exit\n"
             "\n"
             "Exit status: 0 success, 1 the PNG could not be written, 2 a bad command line.\n";
}

ParsedSnapshotOptions parseSnapshotOptions (const juce::StringArray& args)
{
    ParsedSnapshotOptions parsed;
    auto& o = parsed.options;
    juce::StringArray positional;

    // Stores the message and hands back the result, so each check can return fail (...) directly.
    auto fail = [&parsed] (const juce::String& message) {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        juce::String value;
        // Takes the next word as the value and moves i past it; false when the option is last, as
        // with "--play" alone.
        auto needValue = [&] {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };

        if (arg == "-h" || arg == "--help")
            o.help = true;
        else if (arg == "--advanced")
            o.advanced = true;
        else if (arg == "--no-sidechain")
            o.sidechain = false;
        else if (arg == "--scale")
        {
            double scale = 0.0;
            // Compared as a double, so the number must equal one of Settings::windowScales
            // exactly.
            if (! needValue() || ! readNumber (value, scale)
                || std::find (Settings::windowScales.begin(), Settings::windowScales.end(), scale) == Settings::windowScales.end())
                return fail ("--scale takes one of " + offeredScales());
            o.scale = scale;
        }
        else if (arg == "--set")
        {
            if (! needValue() || ! value.containsChar ('='))
                return fail ("--set needs ID=VALUE, for example --set depth=80");
            // Only the id is trimmed; the value keeps everything after the first '=', so "a=b=c"
            // gives a and "b=c".
            o.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     value.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--play")
        {
            // Reads straight into playSeconds; 0 is allowed and means no playback, as takeSnapshot
            // makes the demo only above 0.
            if (! needValue() || ! readNumber (value, o.playSeconds) || o.playSeconds > 3600.0)
                return fail ("--play needs a number of seconds from 0 to 3600");
        }
        else if (arg == "--widget")
        {
            if (! needValue() || value.isEmpty())
                return fail ("--widget needs a control's name or gallery");
            // Checked here so a misspelt name fails as a bad command line, listing every known
            // one.
            if (value != WidgetTable::galleryName && ! WidgetTable::names().contains (value))
                return fail ("no control named \"" + value + "\"; known: " + WidgetTable::names().joinIntoString (", ") + ", "
                             + WidgetTable::galleryName);
            o.widget = value;
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return fail ("unknown option " + arg + " (see --help)");
        else
            positional.add (arg);
    }

    if (o.help)
        return parsed;

    if (positional.size() != 1)
        return fail (positional.isEmpty() ? "no OUT.png given (see --help)" : "more than one OUT.png given: " + positional.joinIntoString (" "));
    if (! positional[0].endsWithIgnoreCase (".png"))
        return fail ("the output must be a .png file: " + positional[0]);

    // A relative path is taken from the working directory; an absolute one stays as given.
    o.output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    return parsed;
}
