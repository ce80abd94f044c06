/*
 * Measures how fast a recorded tail dies away. schroederRt60 fits a line to the
 * backward-integrated energy in decibels. octaveBand narrows a signal first, so that one band's
 * decay can be measured on its own.
 */
#include "support/DecayMeasure.h"

#include "dsp/StateVariableFilter.h"

#include <cmath>

double schroederRt60 (const std::vector<float>& left, const std::vector<float>& right, double sampleRate, double fromDb, double toDb)
{
    const auto n = left.size();
    // remaining[i] holds the energy from sample i to the end. The extra zero at n lets the loop
    // read i + 1 without a check, and a shorter right channel counts as silent.
    std::vector<double> remaining (n + 1, 0.0);
    for (size_t i = n; i-- > 0;)
    {
        const double l = left[i], r = i < right.size() ? right[i] : 0.0;
        remaining[i] = remaining[i + 1] + l * l + r * r;
    }
    if (remaining[0] <= 0.0)
        return 0.0;

    double sumT = 0.0, sumY = 0.0, sumTT = 0.0, sumTY = 0.0;
    int count = 0;
    bool reachedEnd = false;
    for (size_t i = 0; i < n; ++i)
    {
        // The tiny offset keeps log10 finite once the remaining energy reaches zero.
        const auto db = 10.0 * std::log10 (remaining[i] / remaining[0] + 1.0e-300);
        if (db < toDb)
        {
            reachedEnd = true;
            break;
        }
        if (db > fromDb)
            continue;
        const auto t = static_cast<double> (i) / sampleRate;
        sumT += t;
        sumY += db;
        sumTT += t * t;
        sumTY += t * db;
        ++count;
    }
    if (! reachedEnd || count < 2)
        return 0.0;

    const auto slope = (count * sumTY - sumT * sumY) / (count * sumTT - sumT * sumT);
    // The slope is in dB per second, so a slope of -120 gives 60 / 120 = 0.5 s; a flat or rising
    // curve gives 0.
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

std::vector<float> octaveBand (const std::vector<float>& x, float centreHz, double sampleRate)
{
    StateVariableFilter band;
    band.setCoefficients (centreHz, 1.0f / std::sqrt (2.0f), static_cast<float> (sampleRate));
    std::vector<float> y (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        y[i] = band.bandpass (x[i]);
    return y;
}
