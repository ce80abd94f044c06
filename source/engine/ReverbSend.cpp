#include "engine/ReverbSend.h"

#include <cmath>

namespace
{
constexpr double longestPreDelaySeconds = 0.1;
constexpr int preDelayHeadroom = 4;
constexpr double levelRampSeconds = 0.030;

// The line's input: the track scaled by the level and the distance.
void scaleInto (float* __restrict line, const float* __restrict in, const float* __restrict levels, const float* __restrict distance, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        line[i] = in[i] * levels[i] * distance[i];
}

// The line's output between two neighbouring samples.
void interpolate (float* __restrict out, const float* newer, const float* older, float fraction, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = newer[i] + fraction * (older[i] - newer[i]);
}
} // namespace

float ReverbSend::levelGain (float reverbLevelDb) noexcept
{
    return reverbLevelDb > silentLevelDb ? std::pow (10.0f, reverbLevelDb / 20.0f) : 0.0f;
}

void ReverbSend::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    maximumDelay = static_cast<int> (std::ceil (longestPreDelaySeconds * sampleRate)) + preDelayHeadroom;
    int size = 1;
    while (size < maximumDelay + 2 + piece)
        size <<= 1;
    for (auto& line : lines)
        line.assign (static_cast<size_t> (size), 0.0f);
    mask = size - 1;
    levelSmoother.reset (sampleRate, levelRampSeconds);
    setDelaySamples (delay); // as it was, in samples: the next block sets it for the new rate
    reset();
}

void ReverbSend::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
    closedSamples = closedForEver; // cleared: it holds nothing
}

void ReverbSend::setPreDelay (float milliseconds) noexcept
{
    setDelaySamples (static_cast<float> (static_cast<double> (milliseconds) * 0.001 * sampleRate));
}

void ReverbSend::setDelaySamples (float samples) noexcept
{
    delay = juce::jlimit (0.0f, static_cast<float> (maximumDelay), samples);
    delayWhole = static_cast<int> (std::floor (delay));
    delayFraction = delay - static_cast<float> (delayWhole);
}

void ReverbSend::process (const float* const* track, float* const* send, const float* distance, int channels, int n) noexcept
{
    if (n == 1)
        processPieces<1> (track, send, distance, channels, n);
    else
        processPieces<0> (track, send, distance, channels, n);
}

// fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
template <int fixedLength>
void ReverbSend::processPieces (const float* const* track, float* const* send, const float* distance, int channels, int variableLength) noexcept
{
    const auto n = fixedLength > 0 ? fixedLength : variableLength;
    const auto used = static_cast<size_t> (juce::jlimit (0, 2, channels));
    std::array<float, piece> levels;
    for (int done = 0; done < n; done += piece)
    {
        const auto count = std::min (piece, n - done);
        const auto* d = distance + done;

        // At no distance only zeros go in (the track is finite): count how long.
        auto lastOpen = count - 1;
        while (lastOpen >= 0 && d[lastOpen] == 0.0f)
            --lastOpen;
        closedSamples = lastOpen < 0 ? std::min (closedSamples + count, closedForEver) : count - 1 - lastOpen;

        if (levelSmoother.isSmoothing())
            for (int i = 0; i < count; ++i)
                levels[static_cast<size_t> (i)] = levelSmoother.getNextValue();
        else
            std::fill (levels.begin(), levels.begin() + count, levelSmoother.getTargetValue());

        // The whole piece goes in, then comes out: every sample read lies at or before the one
        // written with it, and the line is a piece longer than the longest delay. Longer calls go
        // over stretches in which no index wraps around the line, several samples to an
        // instruction; a call of a few samples takes them one by one.
        const auto size = mask + 1;
        for (size_t ch = 0; ch < used; ++ch)
        {
            auto* line = lines[ch].data();
            const auto* in = track[ch] + done;
            auto* out = send[ch] + done;
            if (count < 8)
            {
                for (int i = 0; i < count; ++i)
                    line[(writeIndex + i) & mask] = in[i] * levels[static_cast<size_t> (i)] * d[i];
                for (int i = 0; i < count; ++i)
                {
                    const auto newer = (writeIndex + i - delayWhole) & mask;
                    interpolate (out + i, line + newer, line + ((newer - 1) & mask), delayFraction, 1);
                }
                continue;
            }
            for (int i = 0; i < count;)
            {
                const auto at = (writeIndex + i) & mask;
                const auto stretch = std::min (count - i, size - at);
                scaleInto (line + at, in + i, levels.data() + i, d + i, stretch);
                i += stretch;
            }
            for (int i = 0; i < count;)
            {
                const auto newer = (writeIndex + i - delayWhole) & mask;
                const auto older = (newer - 1) & mask;
                const auto stretch = std::min ({ count - i, size - newer, size - older });
                interpolate (out + i, line + newer, line + older, delayFraction, stretch);
                i += stretch;
            }
        }
        writeIndex = (writeIndex + count) & mask;
    }
}
