// The output's peak is searched a vector at a time: it must be the largest magnitude, the same
// in the AVX2 and the SSE2 build, wherever the peak sits in a call of any length.

#include "dsp/WideBuild.h"
#include "dsp/SamplePeak.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

TEST (SamplePeak, IsTheLargestMagnitudeWhereverItSits)
{
    for (const bool wide : { false, true })
    {
        if (wide && ! WideBuild::setEnabled (true))
            continue;
        WideBuild::setEnabled (wide);
        for (int length = 0; length <= 37; ++length)
            for (int at = 0; at < length; ++at)
                for (const float peak : { 0.75f, -0.75f, std::numeric_limits<float>::denorm_min(), -1000.0f })
                {
                    std::vector<float> samples (static_cast<size_t> (length));
                    for (size_t i = 0; i < samples.size(); ++i)
                        samples[i] = (i % 2 == 0 ? 1.0e-3f : -2.0e-3f) * std::abs (peak) * static_cast<float> (i % 5);
                    samples[static_cast<size_t> (at)] = peak;
                    EXPECT_EQ (SamplePeak::of (samples.data(), length), std::abs (peak)) << "wide " << wide << ", length " << length << ", at " << at;
                }
        EXPECT_EQ (SamplePeak::of (nullptr, 0), 0.0f);
    }
    WideBuild::setEnabled (true);
}
