/*
 * Parses the nadrel-render command line into RenderOptions, then plans each track's output and
 * readings files. parseRenderOptions checks the shape of the arguments: option values, counts and
 * combinations, with paths resolved against the working directory. planJobs derives per-track file
 * names and picks each output's codec from its extension. It also rejects path collisions and
 * option/format mismatches before anything is rendered. Both report a problem as a message in
 * their result, which the usage text treats as a bad command line. Help, version and listing
 * requests skip the track and output checks.
 */
#include "RenderOptions.h"

#include <filesystem>
#include <set>

namespace
{
// Relative paths resolve against the working directory at parse time.
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// A folder is named with a trailing slash or is one already.
bool namesFolder (const juce::String& path)
{
    return path.endsWithChar ('/') || fileFromArgument (path).isDirectory();
}

// The digit limit keeps getIntValue from overflowing: "1000" fails a three-digit limit before its
// value is compared. Digits only, so signs and spaces are refused.
bool isWholeNumber (const juce::String& text, int maximumDigits)
{
    return text.isNotEmpty() && text.length() <= maximumDigits && text.containsOnly ("0123456789");
}

// A plain decimal number: digits with at most one point, nothing else.
bool isPlainNumber (const juce::String& text)
{
    // Rejects "." (no digit), "1.2.3" (first and last point differ) and any sign, so values parsed
    // from it are never negative; twelve characters at most.
    return text.isNotEmpty() && text.length() <= 12 && text.containsOnly ("0123456789.") && text.containsAnyOf ("0123456789")
           && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
}

// Only these exact spellings are accepted; "float" is the one name that is not a bit count.
std::optional<Depth> depthNamed (const juce::String& text)
{
    if (text == "16")
        return Depth::int16;
    if (text == "24")
        return Depth::int24;
    if (text == "32")
        return Depth::int32;
    if (text == "float")
        return Depth::float32;
    return std::nullopt;
}

// weakly_canonical resolves the existing part of a path and normalises the rest, so an output not
// yet written can be compared with inputs. For example, "dir/../t.wav" and "t.wav" in the same
// folder come out equal.
juce::String canonical (const juce::File& file)
{
    std::error_code ec;
    return juce::String (std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), ec).string());
}

// Lists a codec's depths as --bits values: int8 is left out, float32 appears as "float", and any
// other depth as its describe text up to the first '-'.
juce::String heldDepths (Codec codec)
{
    juce::StringArray names;
    for (auto depth : OutputFormat::depthsHeld (codec))
        if (depth != Depth::int8)
            names.add (depth == Depth::float32 ? "float" : OutputFormat::describe (depth).upToFirstOccurrenceOf ("-", false, false));
    return names.joinIntoString ("|");
}
} // namespace

juce::String renderUsage()
{
    return "Usage: nadrel-render TRACK -o OUT [options]\n"
           "       nadrel-render TRACK... -o FOLDER/ [options]\n"
           "Renders each TRACK through Nadrel, ducked under an optional sidechain voice. The output's\n"
           "format follows its extension: " + OutputFormat::knownExtensions() + ".\n"
           "\n"
           "Options:\n"
           "  -o, --output OUT        output file, or a folder (ending in /) for one output per\n"
           "                          track, named after the track\n"
           "  --sidechain FILE        mono or stereo sidechain; resampled to the track's rate\n"
           "  --preset NAME|FILE      start from a factory or user preset, by its name, or from a\n"
           "                          preset file; each --set after it changes one value\n"
           "  --set ID=VALUE          set a parameter in its own units and text, e.g.\n"
           "                          threshold=-30, focusHigh=2k, reverbType=Hall, bypass=on\n"
           "  --bits 16|24|32|float   sample depth of WAV, AIFF and FLAC outputs (default: the\n"
           "                          track's, or the nearest the format holds)\n"
           "  --float                 the same as --bits float\n"
           "  --quality Q             lossy outputs: kb/s for .mp3 (32 to 320, default 192 stereo)\n"
           "                          and .opus (default 192 stereo), Vorbis quality 0 to 10 for\n"
           "                          .ogg (default 6)\n"
           "  --format EXT            with a folder output: write every output in this format\n"
           "                          (wav, aiff, flac, ogg, opus, mp3) instead of the track's own\n"
           "  -j, --jobs N            tracks rendered at once (default: one per core)\n"
           "  --block N               host block size in samples (default 512)\n"
           "  --tail SECONDS          time rendered after the track (default: until the output\n"
           "                          has stayed below -96 dBFS for 100 ms, at most 5 s)\n"
           "  --readings FILE.csv     write the plug-in's readings every 10 ms (a folder with\n"
           "                          several tracks)\n"
           "  --save-preset NAME|FILE save the settings of --preset and --set as a user preset\n"
           "                          (or to FILE.nadrelpreset) and render nothing\n"
           "  --list-presets          print the factory and user presets and their folder\n"
           "  --list-parameters       print every parameter (ID, name, range, default)\n"
           "  --version               print the version\n"
           "  -h, --help              print this help\n"
           "\n"
           "Exit status: 0 success (warnings allowed), 1 a file could not be read or written,\n"
           "2 a bad command line.\n";
}

// Options may come in any order. A repeated option keeps its last value, except --preset, which is
// refused twice, and --set, which accumulates. A lone "-" has length 1, so it is taken as a track
// name rather than an option.
ParsedOptions parseRenderOptions (const juce::StringArray& args)
{
    ParsedOptions parsed;
    auto& o = parsed.options;
    juce::StringArray positional;
    juce::String outputText, readingsText;

    // Returns a copy of parsed with the error set, so the options filled in so far come back
    // alongside it.
    auto fail = [&parsed] (const juce::String& message) {
        parsed.error = message;
        return parsed;
    };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Consumes the next argument by advancing i, so the loop does not see it again; returns
        // false when the option is the last argument.
        auto needValue = [&] (juce::String& value) {
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };

        juce::String value;
        if (arg == "-h" || arg == "--help")
            o.help = true;
        else if (arg == "--version")
            o.version = true;
        else if (arg == "--list-parameters")
            o.listParameters = true;
        else if (arg == "--list-presets")
            o.listPresets = true;
        else if (arg == "--float")
            o.depth = Depth::float32;
        else if (arg == "--bits")
        {
            // depthNamed runs twice: once to validate the value, once to store it.
            if (! needValue (value) || ! depthNamed (value))
                return fail ("--bits needs 16, 24, 32 or float");
            o.depth = depthNamed (value);
        }
        else if (arg == "--quality")
        {
            if (! needValue (value) || ! isPlainNumber (value))
                return fail ("--quality needs a number: kb/s for .mp3 and .opus, 0 to 10 for .ogg");
            o.quality = value.getDoubleValue();
        }
        else if (arg == "--format")
        {
            if (! needValue (value))
                return fail ("--format needs an extension: " + OutputFormat::knownExtensions());
            // Builds a file name ending in the given extension so forFile can pick the codec from
            // the extension alone. Leading dots are trimmed, so "wav" and ".wav" both work.
            o.folderFormat = OutputFormat::forFile (juce::File ("/x." + value.trimCharactersAtStart (".")));
            if (! o.folderFormat)
                return fail ("unknown output format \"" + value + "\"; written are " + OutputFormat::knownExtensions());
        }
        else if (arg == "-j" || arg == "--jobs")
        {
            if (! needValue (value) || ! isWholeNumber (value, 3) || value.getIntValue() < 1)
                return fail (arg + " needs a number of tracks from 1 to 999");
            o.jobs = value.getIntValue();
        }
        else if (arg == "-o" || arg == "--output")
        {
            if (! needValue (value) || value.isEmpty())
                return fail (arg + " needs a file or folder name");
            outputText = value;
        }
        else if (arg == "--sidechain")
        {
            if (! needValue (value) || value.isEmpty())
                return fail ("--sidechain needs a file name");
            o.sidechain = fileFromArgument (value);
        }
        else if (arg == "--readings")
        {
            if (! needValue (value) || value.isEmpty())
                return fail ("--readings needs a file name");
            readingsText = value;
        }
        else if (arg == "--preset")
        {
            // Checked before the value is read, so a second --preset fails even without a value.
            if (o.preset.isNotEmpty())
                return fail ("only one --preset can be given");
            if (! needValue (value) || value.trim().isEmpty())
                return fail ("--preset needs a preset name or a preset file");
            o.preset = value;
            // Records how many --set came before the preset, so applyAll can load the preset at
            // that point.
            o.settingsBeforePreset = o.settings.size();
        }
        else if (arg == "--save-preset")
        {
            if (! needValue (value) || value.trim().isEmpty())
                return fail ("--save-preset needs a preset name or a file name");
            o.savePreset = value;
        }
        else if (arg == "--set")
        {
            if (! needValue (value) || ! value.containsChar ('='))
                return fail ("--set needs ID=VALUE, for example --set depth=80");
            // Splits at the first '=': the ID is trimmed, the value kept as written (ParameterText
            // trims it later). "mix=a=b" gives ID "mix" and value "a=b".
            o.settings.emplace_back (value.upToFirstOccurrenceOf ("=", false, false).trim(),
                                     value.fromFirstOccurrenceOf ("=", false, false));
        }
        else if (arg == "--block")
        {
            // At most six digits, then 1 to 65536.
            if (! needValue (value) || ! isWholeNumber (value, 6) || value.getIntValue() < 1 || value.getIntValue() > 65536)
                return fail ("--block needs a whole number of samples from 1 to 65536");
            o.blockSize = value.getIntValue();
        }
        else if (arg == "--tail")
        {
            if (! needValue (value) || ! isPlainNumber (value))
                return fail ("--tail needs a number of seconds (0 or more)");
            o.tailSeconds = value.getDoubleValue();
            // isPlainNumber has already ruled out negatives, so accepted values run from 0 to
            // 3600.
            if (o.tailSeconds > 3600.0)
                return fail ("--tail is limited to 3600 seconds");
        }
        else if (arg.startsWith ("-") && arg.length() > 1)
            return fail ("unknown option " + arg + " (see --help)");
        else
            positional.add (arg);
    }

    // Info requests return before the track and output checks, so "--version" alone is accepted.
    if (o.help || o.version || o.listParameters || o.listPresets)
        return parsed;

    // --save-preset needs no tracks and refuses them, and refuses -o as well.
    if (o.savePreset.isNotEmpty())
    {
        if (! positional.isEmpty() || outputText.isNotEmpty())
            return fail ("--save-preset saves the settings and renders nothing: give no TRACK or -o");
        return parsed;
    }

    if (positional.isEmpty())
        return fail ("no TRACK given (see --help)");
    for (const auto& track : positional)
        o.tracks.push_back (fileFromArgument (track));

    if (outputText.isEmpty())
        return fail ("no output given: add -o OUT (or -o FOLDER/ for several tracks)");
    o.output = fileFromArgument (outputText);
    // Whether -o names a folder is decided from the raw text: a trailing '/' or an existing
    // directory.
    o.outputIsFolder = namesFolder (outputText);
    // A single track may still write into a folder; only several tracks require one.
    if (o.tracks.size() > 1 && ! o.outputIsFolder)
        return fail ("with several tracks, -o names a folder: end it with / (for example -o out/)");
    if (o.folderFormat && ! o.outputIsFolder)
        return fail ("--format applies to a folder output; a single output's format follows its extension");

    // Readings follow the same folder rule as -o, checked only when --readings was given.
    if (readingsText.isNotEmpty())
    {
        o.readings = fileFromArgument (readingsText);
        o.readingsIsFolder = namesFolder (readingsText);
        if (o.tracks.size() > 1 && ! o.readingsIsFolder)
            return fail ("with several tracks, --readings names a folder: end it with /");
    }

    return parsed;
}

// Stops at the first problem; fail clears jobs, so a plan with an error never carries some of the
// jobs.
JobPlan planJobs (const RenderOptions& o)
{
    JobPlan plan;
    auto fail = [&plan] (const juce::String& message) {
        plan.jobs.clear();
        plan.error = message;
        return plan;
    };

    // Canonical paths of every track and of the sidechain; no output may land on any of them.
    std::set<juce::String> inputs;
    for (const auto& track : o.tracks)
        inputs.insert (canonical (track));
    if (o.sidechain != juce::File())
        inputs.insert (canonical (o.sidechain));

    std::set<juce::String> written;
    for (const auto& track : o.tracks)
    {
        JobFiles job;
        job.track = track;

        if (o.outputIsFolder)
        {
            // A folder output is named after its track: the same file name, or under --format the
            // track's base name with the format's extension, so "song.flac" with --format becomes
            // "song." plus that extension.
            auto name = track.getFileName();
            if (o.folderFormat)
                name = track.getFileNameWithoutExtension() + "." + OutputFormat::extension (*o.folderFormat);
            job.output = o.output.getChildFile (name);
        }
        else
            job.output = o.output;

        // Without --format a folder output keeps the track's extension, so a track of a type that
        // cannot be written fails here.
        const auto codec = OutputFormat::forFile (job.output);
        if (! codec)
            return fail ("cannot tell the output format of " + job.output.getFileName() + " from its extension; written are "
                         + OutputFormat::knownExtensions());
        job.codec = *codec;

        // For a readings folder each track gets its own base name with ".csv"; otherwise the
        // single readings file is used.
        if (o.readings != juce::File())
            job.readings = o.readingsIsFolder ? o.readings.getChildFile (track.getFileNameWithoutExtension() + ".csv") : o.readings;

        // Both the output and the readings file take part in the input and duplicate checks.
        for (const auto& file : { job.output, job.readings })
        {
            if (file == juce::File())
                continue;
            const auto path = canonical (file);
            if (inputs.count (path) > 0)
                return fail ("the output " + file.getFullPathName() + " would overwrite an input");
            // Catches duplicates across tracks: "a/take.wav" and "b/take.wav" into one folder both
            // become "take.wav".
            if (! written.insert (path).second)
                return fail ("two outputs would be written to " + file.getFullPathName() + " (tracks of the same name?)");
        }

        const auto format = OutputFormat::name (job.codec);
        if (OutputFormat::isLossy (job.codec))
        {
            if (o.depth)
                return fail ("--bits and --float apply to WAV, AIFF and FLAC outputs; " + format + " takes --quality");
            // Channel counts are not known before the files are opened, so this allows the mono
            // minimum up to the stereo maximum. The exact range for the track's channels is
            // checked again when the encoding is chosen.
            const auto range = OutputFormat::qualityRange (job.codec, 2);
            const auto lowest = OutputFormat::qualityRange (job.codec, 1).minimum;
            if (o.quality && (*o.quality < lowest || *o.quality > range.maximum))
                return fail ("--quality " + juce::String (*o.quality) + " is outside " + format + "'s range: "
                             + juce::String (lowest) + " to " + juce::String (range.maximum) + (range.unit.isEmpty() ? "" : " " + range.unit));
        }
        else
        {
            if (o.quality)
                return fail ("--quality applies to .ogg, .opus and .mp3 outputs; " + format + " is lossless (see --bits)");
            const auto held = OutputFormat::depthsHeld (job.codec);
            // A depth the lossless codec cannot store is refused, with the codec's --bits values
            // listed.
            if (o.depth && std::find (held.begin(), held.end(), *o.depth) == held.end())
                return fail (format + " cannot hold " + OutputFormat::describe (*o.depth) + " samples; it holds --bits " + heldDepths (job.codec));
        }

        plan.jobs.push_back (job);
    }
    return plan;
}
