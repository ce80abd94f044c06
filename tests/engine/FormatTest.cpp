/*
 * Checks the text helpers the editor and the host's text entry use. Format::value turns a unit and
 * a number into display text with fixed rounding, sign and suffix rules, and Format::parse reads
 * typed text back. On failure, parse returns false and leaves its output variable untouched. The
 * last test ties the two together: any displayed text must parse to a value that displays as the
 * same text.
 */
#include "engine/Format.h"

#include <gtest/gtest.h>

using Format::Unit;

namespace
{
// Builds the expected text of a negative value, because negative values are displayed with
// Format::minus rather than an ASCII hyphen.
juce::String m (const char* rest) { return Format::minus + rest; }

struct TextCase
{
    Unit unit;
    float value;
    juce::String text;
};
} // namespace

TEST (Format, DisplayTextRoundsAndSuffixesAsShown)
{
    // Worked edges: 9.94 ms shows "9.9 ms", but 9.95 rounds up to 10 and drops the decimal. 999.5
    // Hz rounds to 1000 and switches to "1.00 kHz", 9999 Hz gives "10.00 kHz", and 10000 Hz gives
    // "10.0 kHz". Percent 62.5 gives "62 %" while 63.5 gives "64 %". In decibels, −0.04 shows "0.0
    // dB" with no sign, and 0.05 shows "+0.1 dB".
    const TextCase cases[] = {
        { Unit::percent, 62.0f, "62 %" },           { Unit::percent, 62.5f, "62 %" },
        { Unit::percent, 63.5f, "64 %" },           { Unit::milliseconds, 5.0f, "5.0 ms" },
        { Unit::milliseconds, 280.0f, "280 ms" },   { Unit::milliseconds, 9.94f, "9.9 ms" },
        { Unit::milliseconds, 9.95f, "10 ms" },     { Unit::milliseconds, 199.6f, "200 ms" },
        { Unit::decibels, -24.0f, m ("24.0 dB") },  { Unit::decibels, 3.5f, "+3.5 dB" },
        { Unit::decibels, 0.0f, "0.0 dB" },         { Unit::decibels, -0.04f, "0.0 dB" },
        { Unit::decibels, 0.05f, "+0.1 dB" },       { Unit::decibels, -0.05f, m ("0.1 dB") },
        { Unit::outputDecibels, -6.0f, m ("6.0 dB") },
        { Unit::hertz, 150.0f, "150 Hz" },          { Unit::hertz, 6000.0f, "6.00 kHz" },
        { Unit::hertz, 12500.0f, "12.5 kHz" },      { Unit::hertz, 999.4f, "999 Hz" },
        { Unit::hertz, 999.5f, "1.00 kHz" },        { Unit::hertz, 9999.0f, "10.00 kHz" },
        { Unit::hertz, 10000.0f, "10.0 kHz" },      { Unit::kilohertz, 6.5f, "6.5 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Format::value (c.unit, c.value), c.text) << "value " << c.value;
}

TEST (Format, MinusIsTheUnicodeMinusSign)
{
    ASSERT_EQ (Format::minus.length(), 1);
    EXPECT_EQ (Format::minus[0], static_cast<juce::juce_wchar> (0x2212));
    EXPECT_EQ (Format::withSign (-2.25f), m ("2.3")); // halves away from zero
}

TEST (Format, ParseReadsTypedValues)
{
    struct Case
    {
        Unit unit;
        juce::String text;
        float expected;
    };
    // Accepted forms include a comma as decimal point, suffixes in any letter case, "k" as a
    // thousand, seconds converted to milliseconds, surrounding spaces, and a leading "+".
    const Case cases[] = {
        { Unit::decibels, m ("12,5 dB"), -12.5f }, { Unit::hertz, "2K", 2000.0f },
        { Unit::hertz, "1.5 khz", 1500.0f },      { Unit::hertz, "440", 440.0f },
        { Unit::milliseconds, "0.5s", 500.0f },   { Unit::milliseconds, "0.3 s", 300.0f },
        { Unit::milliseconds, "20ms", 20.0f },    { Unit::kilohertz, "6500 Hz", 6.5f },
        { Unit::kilohertz, "80 hz", 80.0f },      { Unit::kilohertz, "6.5 khz", 6.5f },
        { Unit::kilohertz, "6.5", 6.5f },         { Unit::percent, "62%", 62.0f },
        { Unit::decibels, "-6 dB", -6.0f },       { Unit::decibels, "+3", 3.0f },
        { Unit::decibels, "-30 dBFS", -30.0f },   { Unit::percent, " 62 % ", 62.0f },
        { Unit::hertz, ".5k", 500.0f },           { Unit::kilohertz, "6.5k", 6.5f },
    };

    for (const auto& c : cases)
    {
        // The sentinel makes a parse that reports success without writing v fail the value check.
        float v = -999.0f;
        EXPECT_TRUE (Format::parse (c.unit, c.text, v)) << c.text;
        EXPECT_FLOAT_EQ (v, c.expected) << c.text;
    }
}

TEST (Format, ParseRejectsTextWithoutANumber)
{
    for (const juce::String text : { "abc", "", "   ", "-", "k", "dB" })
    {
        // Presetting 7 lets the test see that a rejected text leaves v unchanged.
        float v = 7.0f;
        EXPECT_FALSE (Format::parse (Unit::decibels, text, v)) << "'" << text << "'";
        EXPECT_EQ (v, 7.0f) << "untouched for '" << text << "'";
    }

    float huge = 0.0f;
    // Sixty nines overflow a float to infinity, so the text must be refused even though it is all
    // digits.
    EXPECT_FALSE (Format::parse (Unit::percent, juce::String::repeatedString ("9", 60), huge)) << "not finite as a float";
}

TEST (Format, ParseRefusesDigitsMixedWithOtherText)
{
    // Typos a host's text entry must not turn into another value: before, the digits were
    // gathered from anywhere in the text ("abc5" and "5O" read as 5, "1e3" as 13, "1k5" Hz as
    // 15 kHz).
    struct Case
    {
        Unit unit;
        const char* text;
    };
    // A suffix belonging to another unit counts as foreign text, as in "62 kHz" for percent or "2
    // ms" for hertz.
    const Case cases[] = {
        { Unit::percent, "abc5" },    { Unit::percent, "5O" },        { Unit::percent, "1e3" },
        { Unit::percent, "1.2.3" },   { Unit::percent, "5-3" },       { Unit::percent, "--6" },
        { Unit::percent, "62 kHz" },  { Unit::percent, "6 dB" },      { Unit::percent, "62 %%" },
        { Unit::hertz, "1k5" },       { Unit::hertz, "2 kHz x" },     { Unit::hertz, "2 ms" },
        { Unit::decibels, "-6 dB!" }, { Unit::decibels, "- 6" },      { Unit::milliseconds, "5 sec" },
        { Unit::kilohertz, "6.5 kHzz" }, { Unit::decibels, "0x10" },
    };
    for (const auto& c : cases)
    {
        float v = 7.0f;
        EXPECT_FALSE (Format::parse (c.unit, c.text, v)) << "'" << c.text << "'";
        EXPECT_EQ (v, 7.0f) << c.text;
    }
}

TEST (Format, DisplayedTextParsesBackToTheSameText)
{
    // 6000 Hz, for example, displays as "6.00 kHz". That text must parse back to a value that
    // again displays as "6.00 kHz", so every rounding step the display applies has to be readable
    // by parse.
    for (auto unit : { Unit::percent, Unit::milliseconds, Unit::decibels, Unit::hertz, Unit::kilohertz })
        for (float v : { 1.0f, 2.5f, 9.9f, 48.0f, 150.0f, 999.0f, 1500.0f, 6000.0f, 19000.0f })
        {
            const auto text = Format::value (unit, v);
            float back = 0.0f;
            ASSERT_TRUE (Format::parse (unit, text, back)) << text;
            EXPECT_EQ (Format::value (unit, back), text);
        }
}
