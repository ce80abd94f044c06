#include "engine/Format.h"

#include "engine/NumberText.h"

#include <cmath>

namespace Format
{
const juce::String minus = juce::String::charToString (static_cast<juce::juce_wchar> (0x2212));

namespace
{
    // Display rounding sends halves to the even integer (62.5 % shows as 62 %).
    juce::int64 roundHalfEven (float v)
    {
        // Parameter values are small; the clamp only keeps absurd inputs from overflowing.
        if (! std::isfinite (v))
            return 0;
        return static_cast<juce::int64> (std::nearbyint (juce::jlimit (-1.0e15, 1.0e15, static_cast<double> (v))));
    }

    juce::String fixed (double v, int decimals)
    {
        return juce::String (v, decimals);
    }

    // What may follow the number in typed text, in lower case ("" for a bare number).
    const juce::StringArray& suffixes (Unit unit)
    {
        static const juce::StringArray percent { "", "%" };
        static const juce::StringArray milliseconds { "", "ms", "s" };
        static const juce::StringArray decibels { "", "db", "dbfs" };
        static const juce::StringArray hertz { "", "hz", "k", "khz" };
        switch (unit)
        {
            case Unit::percent:        return percent;
            case Unit::milliseconds:   return milliseconds;
            case Unit::decibels:       return decibels;
            case Unit::outputDecibels: return decibels;
            case Unit::hertz:          return hertz;
            case Unit::kilohertz:      return hertz;
        }
        return percent;
    }
} // namespace

juce::String unitLabel (Unit unit)
{
    switch (unit)
    {
        case Unit::percent:        return "%";
        case Unit::milliseconds:   return "ms";
        case Unit::decibels:       return "dB";
        case Unit::outputDecibels: return "dB";
        case Unit::hertz:          return "Hz";
        case Unit::kilohertz:      return "kHz";
    }
    return {};
}

juce::String withSign (float v, int decimals, bool plusForPositive)
{
    decimals = juce::jlimit (0, 6, decimals);
    const auto scale = std::pow (10.0f, static_cast<float> (decimals));
    auto r = std::round (v * scale) / scale;
    if (std::abs (r) < 0.5f / scale)
        r = 0.0f; // no "−0.0"

    const auto digits = fixed (std::abs (static_cast<double> (r)), decimals);
    if (r < 0.0f)
        return minus + digits;
    if (r > 0.0f && plusForPositive)
        return "+" + digits;
    return digits;
}

juce::String value (Unit unit, float v)
{
    switch (unit)
    {
        case Unit::percent:
            return juce::String (roundHalfEven (v)) + " %";

        case Unit::milliseconds:
            if (v < 9.95f)
                return fixed (v, 1) + " ms";
            return juce::String (roundHalfEven (v)) + " ms";

        case Unit::decibels:
        case Unit::outputDecibels:
            return withSign (v) + " dB";

        case Unit::hertz:
        {
            if (v < 999.5f)
                return juce::String (roundHalfEven (v)) + " Hz";
            const auto k = v / 1000.0f;
            return fixed (k, k < 10.0f ? 2 : 1) + " kHz";
        }

        case Unit::kilohertz:
            return fixed (v, 1) + " kHz";
    }
    return {};
}

bool parse (Unit unit, const juce::String& text, float& out)
{
    const auto cleaned = text.replace (minus, "-").trim().toLowerCase();

    // The whole text is a number (sign, digits, one decimal point or comma; no exponent) and
    // then nothing but one of the unit's own suffixes. Digits are never gathered from around
    // letters: "5O" or "1e3" typed by mistake must not become 5 or 13.
    auto p = cleaned.getCharPointer();
    juce::String number;
    if (*p == '-' || *p == '+')
        number << *p++;
    int digits = 0;
    bool separator = false;
    for (;; ++p)
    {
        if (juce::CharacterFunctions::isDigit (*p))
        {
            number << *p;
            ++digits;
        }
        else if ((*p == '.' || *p == ',') && ! separator)
        {
            number << '.';
            separator = true;
        }
        else
            break;
    }
    if (digits == 0)
        return false;

    const auto suffix = juce::String (p).trimStart();
    if (! suffixes (unit).contains (suffix))
        return false;

    auto v = NumberText::toDouble (number);

    switch (unit)
    {
        case Unit::hertz:
            if (suffix.startsWithChar ('k'))
                v *= 1000.0;
            break;

        case Unit::kilohertz:
            // "6500 Hz" typed into a kilohertz field means 6.5 kHz; a bare "80 hz" stays 80.
            if (suffix == "hz" && v > 100.0)
                v /= 1000.0;
            break;

        case Unit::milliseconds:
            if (suffix == "s")
                v *= 1000.0; // seconds
            break;

        case Unit::percent:
        case Unit::decibels:
        case Unit::outputDecibels:
            break;
    }

    out = static_cast<float> (v);
    return std::isfinite (out);
}
} // namespace Format
