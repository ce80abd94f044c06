#pragma once

#include <juce_core/juce_core.h>

#include <charconv>
#include <cmath>
#include <limits>

// Numbers read from text that comes from outside (preset files, state chunks, the settings
// file). JUCE's own reader overflows a signed int on an exponent with many digits
// ("1e9999999999"), which is undefined behaviour; this one reads the same texts the same way
// (leading spaces, an optional sign, as much of a number as there is, 0 when there is none)
// and gives ±infinity or 0 for magnitudes a double cannot hold.
namespace NumberText
{
inline double toDouble (const juce::String& text)
{
    const auto utf8 = text.trimStart().toStdString();
    const char* first = utf8.data();
    const char* const last = first + utf8.size();
    if (first != last && *first == '+')
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range)
    {
        const bool negative = *first == '-';
        const auto exponentAt = std::string_view (first, static_cast<size_t> (end - first)).find_first_of ("eE");
        const bool tiny = exponentAt != std::string_view::npos && first[exponentAt + 1] == '-';
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return error == std::errc() ? value : 0.0;
}

// A stored value: numbers as they are, text read as above.
inline double toDouble (const juce::var& stored)
{
    return stored.isString() ? toDouble (stored.toString()) : static_cast<double> (stored);
}
} // namespace NumberText
