// The input's sanitisation runs a vector at a time; every value must come out as the one-sample
// form gives it, bit for bit, in the AVX2 and the SSE2 build, wherever it sits in a call, and the
// peak it returns must be the largest magnitude it left.

#include "dsp/WideBuild.h"
#include "engine/InputSanitiser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

TEST (InputSanitiser, EveryValueComesOutAsTheOneSampleFormGivesIt)
{
    using L = std::numeric_limits<float>;
    const std::vector<float> values { 0.0f, -0.0f, 0.25f, -0.5f, L::denorm_min(), -L::denorm_min(), L::min(), 999.99994f, 1000.0f,
                                      1000.0001f, -1000.0f, -1000.0001f, 1.0e30f, -1.0e30f, L::max(), L::lowest(), L::infinity(),
                                      -L::infinity(), L::quiet_NaN(), -L::quiet_NaN(), L::signaling_NaN() };
    for (const bool wide : { false, true })
    {
        if (wide && ! WideBuild::setEnabled (true))
            continue;
        WideBuild::setEnabled (wide);
        // Every value at every lane of the vectors and in the samples left over after them.
        for (int length = 1; length <= 19; ++length)
            for (size_t first = 0; first < values.size(); ++first)
            {
                std::vector<float> samples (static_cast<size_t> (length));
                for (size_t i = 0; i < samples.size(); ++i)
                    samples[i] = values[(first + i) % values.size()];
                auto expected = samples;
                float expectedPeak = 0.0f;
                for (auto& x : expected)
                {
                    x = InputSanitiser::sanitised (x);
                    expectedPeak = std::max (expectedPeak, std::abs (x));
                }
                const auto peak = InputSanitiser::sanitise (samples.data(), length);
                EXPECT_EQ (0, std::memcmp (samples.data(), expected.data(), samples.size() * sizeof (float)))
                    << "wide " << wide << ", length " << length << ", first value " << first;
                EXPECT_EQ (peak, expectedPeak) << "wide " << wide << ", length " << length << ", first value " << first;
            }
    }
    WideBuild::setEnabled (true);
}
