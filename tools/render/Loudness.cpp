/*
 * Measures loudness and peaks with libebur128 on a worker thread. add interleaves samples into
 * filling; at 16384 frames handOver waits for the worker to be idle, swaps filling with working
 * and sets busy, and measure feeds working to the library, then clears busy. Every result first
 * calls finish, which hands over the rest and joins the worker.
 */
#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Frames handed to the measuring thread at a time.
constexpr size_t chunkFrames = 16384;

// Zero gives minus infinity; 1.0 gives 0 dB and 0.5 about -6.02 dB.
double decibels (double linear)
{
    return linear > 0.0 ? 20.0 * std::log10 (linear) : -std::numeric_limits<double>::infinity();
}
} // namespace

// The rate is rounded to whole hertz. If the library cannot be set up, no worker starts, add does
// nothing, and every result is minus infinity.
LoudnessMeter::LoudnessMeter (int channels, double sampleRate) : channelCount (channels)
{
    state = ebur128_init (static_cast<unsigned> (channels), static_cast<unsigned long> (std::lround (sampleRate)),
                          EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    filling.reserve (chunkFrames * static_cast<size_t> (channels));
    if (state != nullptr)
        worker = std::thread ([this] { measure(); });
}

LoudnessMeter::~LoudnessMeter()
{
    finish();
    if (state != nullptr)
        ebur128_destroy (&state);
}

void LoudnessMeter::add (const float* const* channels, int frames)
{
    if (state == nullptr)
        return;
    for (int i = 0; i < frames; ++i)
    {
        for (int ch = 0; ch < channelCount; ++ch)
            filling.push_back (channels[ch][i]);
        if (filling.size() >= chunkFrames * static_cast<size_t> (channelCount))
            handOver();
    }
}

void LoudnessMeter::handOver()
{
    std::unique_lock<std::mutex> lock (mutex);
    // working is swapped only while the worker is idle; an empty chunk leaves busy false, so the
    // worker is not woken for nothing.
    changed.wait (lock, [this] { return ! busy; });
    std::swap (filling, working);
    filling.clear();
    busy = ! working.empty();
    changed.notify_all();
}

void LoudnessMeter::measure()
{
    std::unique_lock<std::mutex> lock (mutex);
    for (;;)
    {
        // busy is tested before stopping, so a chunk handed over just before the stop is still
        // measured.
        changed.wait (lock, [this] { return busy || stopping; });
        if (busy)
        {
            // The render thread touches neither buffer nor state while busy is set.
            lock.unlock();
            ebur128_add_frames_float (state, working.data(), working.size() / static_cast<size_t> (channelCount));
            lock.lock();
            busy = false;
            changed.notify_all();
        }
        else if (stopping)
            return;
    }
}

void LoudnessMeter::finish()
{
    // After the first call the worker is joined and no longer joinable, so later calls from the
    // getters and the destructor return at once.
    if (! worker.joinable())
        return;
    handOver();
    {
        std::unique_lock<std::mutex> lock (mutex);
        // Stopping is set only after the last chunk has been measured.
        changed.wait (lock, [this] { return ! busy; });
        stopping = true;
        changed.notify_all();
    }
    worker.join();
}

double LoudnessMeter::integratedLufs()
{
    finish();
    double lufs = -std::numeric_limits<double>::infinity();
    if (state == nullptr || ebur128_loudness_global (state, &lufs) != EBUR128_SUCCESS || ! std::isfinite (lufs))
        return -std::numeric_limits<double>::infinity();
    return lufs;
}

double LoudnessMeter::truePeakDb()
{
    return highestPeakDb (ebur128_true_peak);
}

double LoudnessMeter::samplePeakDb()
{
    return highestPeakDb (ebur128_sample_peak);
}

double LoudnessMeter::highestPeakDb (int (*peakOf) (ebur128_state*, unsigned int, double*))
{
    finish();
    // Starting at 0 means that when no channel's peak can be read, the result is minus infinity.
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
