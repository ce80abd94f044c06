#include "engine/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

// Texts read as JUCE's own reader reads them, and exponents too long for it read without
// overflow: as infinity when the number is too large for a double, as 0 when too small.
TEST (NumberText, ReadsNumbersAndSurvivesLongExponents)
{
    const auto inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        double expected;
    };
    for (const auto c : { Case { "33.0", 33.0 }, Case { "  +2.5x", 2.5 }, Case { "-0.25", -0.25 }, Case { "1e9", 1.0e9 },
                          Case { "abc", 0.0 }, Case { "", 0.0 }, Case { "33.e9999923706055", inf },
                          Case { "-1e99999999999999", -inf }, Case { "1e-99999999999999", 0.0 } })
    {
        EXPECT_EQ (NumberText::toDouble (juce::String (c.text)), c.expected) << c.text;
        if (std::strlen (c.text) < 10) // JUCE's reader itself overflows on the long exponents
        {
            EXPECT_EQ (NumberText::toDouble (juce::String (c.text)), juce::String (c.text).getDoubleValue()) << c.text;
        }
    }
    EXPECT_EQ (NumberText::toDouble (juce::var (0.75)), 0.75);
    EXPECT_EQ (NumberText::toDouble (juce::var ("1e99999999999")), inf);
}
