#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
double decibels (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}
} // namespace

LoudnessMeter::LoudnessMeter (int channels, double sampleRate) : channelCount (channels)
{
    state = ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned long> (std::lround (sampleRate)),
                          EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
}

LoudnessMeter::~LoudnessMeter()
{
    if (state != nullptr)
        ebur128_destroy (&state);
}

void LoudnessMeter::add (const float* const* channels, int frames)
{
    if (state == nullptr || frames <= 0)
        return;
    interleaved.resize (static_cast<size_t> (frames) * static_cast<size_t> (channelCount));
    for (int ch = 0; ch < channelCount; ++ch)
        for (int i = 0; i < frames; ++i)
            interleaved[static_cast<size_t> (i) * static_cast<size_t> (channelCount) + static_cast<size_t> (ch)] = channels[ch][i];
    ebur128_add_frames_float (state, interleaved.data(), static_cast<size_t> (frames));
}

double LoudnessMeter::integratedLufs() const
{
    double lufs = -std::numeric_limits<double>::infinity();
    if (state == nullptr || ebur128_loudness_global (state, &lufs) != EBUR128_SUCCESS || ! std::isfinite (lufs))
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

double LoudnessMeter::truePeakDb() const
{
    return highestPeakDb (ebur128_true_peak);
}

double LoudnessMeter::samplePeakDb() const
{
    return highestPeakDb (ebur128_sample_peak);
}

double LoudnessMeter::highestPeakDb (int (*peakOf) (ebur128_state*, unsigned int, double*)) const
{
    double highest = 0.0;
    for (unsigned ch = 0; state != nullptr && ch < static_cast<unsigned> (channelCount); ++ch)
    {
        double peak = 0.0;
        if (peakOf (state, ch, &peak) == EBUR128_SUCCESS)
            highest = std::max (highest, peak);
    }
    return decibels (highest);
}

std::string loudnessLibraryVersion()
{
    int major = 0, minor = 0, patch = 0;
    ebur128_get_version (&major, &minor, &patch);
    return "libebur128-" + std::to_string (major) + "." + std::to_string (minor) + "." + std::to_string (patch);
}
