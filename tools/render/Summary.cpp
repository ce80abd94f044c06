/*
 * Builds the report printed after a render. describe writes a header with the track, output and
 * format, then adds one labelled row per topic through line. Levels are formatted by decibelText,
 * and loudness joins an integrated level with its true peak.
 */
#include "Summary.h"

#include <cmath>

juce::String decibelText (double db)
{
    // An infinite value prints as a signed infinity. NaN also fails isfinite and, since it is not
    // above zero, prints as -inf.
    if (! std::isfinite (db))
        return db > 0.0 ? "+inf" : "-inf";
    // Only values above 0.05 get a plus sign, so 0.04 prints as 0.0 while 0.06 prints as +0.1.
    return (db > 0.05 ? "+" : "") + juce::String (db, 1);
}

namespace
{
juce::String loudness (double lufs, double truePeakDb)
{
    // A non-finite loudness is written as "silent", but the true peak is still printed after it.
    const auto level = std::isfinite (lufs) ? decibelText (lufs) + " LUFS" : juce::String ("silent");
    return level + ", true peak " + decibelText (truePeakDb) + " dBTP";
}

juce::String line (const char* label, const juce::String& text)
{
    // Each row starts on a new line indented two spaces, with its label padded to ten characters
    // so the values line up. No trailing newline is added.
    return "\n  " + juce::String (label).paddedRight (' ', 10) + text;
}
} // namespace

juce::String describe (const RenderSummary& s)
{
    // Any channel count other than one is called stereo.
    auto format = s.outputFormat + ", " + (s.channels == 1 ? "mono" : "stereo") + ", ";
    // The resample note appears only when a written rate was set and differs from the rounded
    // processing rate. For example, 48000 processed and 44100 written prints "44100 Hz (resampled
    // from 48000 Hz)".
    format << (s.writtenRate > 0 && s.writtenRate != juce::roundToInt (s.sampleRate)
                   ? juce::String (s.writtenRate) + " Hz (resampled from " + juce::String (s.sampleRate, 0) + " Hz)"
                   : juce::String (s.sampleRate, 0) + " Hz");

    auto text = "rendered " + s.track.getFullPathName() + " -> " + s.output.getFullPathName() + " (" + format + ")";
    text << line ("length", juce::String (s.trackSeconds, 2) + " s + " + juce::String (s.tailSeconds, 2) + " s tail");
    text << line ("input", loudness (s.inputLufs, s.inputTruePeakDb));
    text << line ("output", loudness (s.outputLufs, s.outputTruePeakDb) + ", sample peak " + decibelText (s.outputPeakDb)
                                + " dBFS; tail peak " + decibelText (s.tailPeakDb) + " dBFS");
    // largestDistance runs from 0 to 1 and is shown as a rounded percent, so 0.456 becomes 46 %.
    text << line ("distance", "largest " + juce::String (juce::roundToInt (s.largestDistance * 100.0f)) + " %");
    text << line ("reverb", s.character + ", " + s.sizeClass + ", size " + s.reverbSize);
    // The preset row appears only when a preset was named, whereas the sidechain row is always
    // present.
    if (s.preset.isNotEmpty())
        text << line ("preset", s.preset);
    text << line ("sidechain", s.sidechain.isEmpty() ? juce::String ("none") : s.sidechain);
    text << line ("speed", juce::String (s.speed, 1) + "x real time");
    return text;
}
