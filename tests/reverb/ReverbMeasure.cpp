/*
 * Supplies deterministic test signals and measurements for the reverb tests. It makes seeded
 * synthetic room responses and noise bursts, runs a block process in place over a stereo buffer,
 * and captures impulse responses through that runner. It also measures decay time by Schroeder
 * backward integration, takes RMS, and compares or hashes buffers at the bit level. Because every
 * generator is seeded, two engines fed the same signal can be compared sample for sample.
 */
#include "reverb/ReverbMeasure.h"

#include "dsp/OnePole.h"
#include "dsp/SameSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

namespace ReverbMeasure
{
juce::AudioBuffer<float> syntheticRoomResponse (int sizeClass)
{
    static constexpr int lengths[] = { 3360, 4320, 5760 };
    // Out-of-range size classes take the nearest length. The onset is 0.0013 × 48000 = 62.4, which
    // truncates to sample 62.
    const auto length = lengths[std::clamp (sizeClass, 0, 2)];
    const auto onset = static_cast<int> (0.0013 * rate);

    std::mt19937 gen (static_cast<std::uint32_t> (101 + sizeClass));
    std::normal_distribution<float> noise (0.0f, 1.0f);
    juce::AudioBuffer<float> response (2, length);
    response.clear();
    // Time constant 0.03 s, or 1440 samples: the envelope falls by a factor e every 1440 samples.
    const auto decayPerSample = std::exp (-1.0f / (0.03f * static_cast<float> (rate)));
    float envelope = 1.0f;
    for (int i = onset; i < length; ++i)
    {
        const auto common = noise (gen);
        // Mixing a shared draw at 0.65 with an independent one at 0.76 gives each channel about
        // unit variance and an expected inter-channel correlation of 0.4225 / (0.4225 + 0.5776) ≈
        // 0.42.
        response.setSample (0, i, envelope * (0.65f * common + 0.76f * noise (gen)));
        response.setSample (1, i, envelope * (0.65f * common + 0.76f * noise (gen)));
        envelope *= decayPerSample;
    }

    double energy = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            energy += static_cast<double> (response.getSample (ch, i)) * response.getSample (ch, i);
    // Scales so the summed squares of both channels come to exactly 3.
    response.applyGain (static_cast<float> (std::sqrt (3.0 / energy)));
    return response;
}

juce::AudioBuffer<float> noiseBurst (int totalSamples, int noiseSamples, float amplitude, std::uint32_t seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> noise (-amplitude, amplitude);
    juce::AudioBuffer<float> buffer (2, totalSamples);
    buffer.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < std::min (totalSamples, noiseSamples); ++i)
            buffer.setSample (ch, i, noise (gen));
    return buffer;
}

void processInBlocks (juce::AudioBuffer<float>& buffer, const BlockProcess& process, int blockSize)
{
    // The last block may be shorter: 1300 samples in blocks of 512 run as 512, 512 and 276. The
    // buffer needs at least two channels, because both pointers are always passed.
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto n = std::min (blockSize, buffer.getNumSamples() - start);
        process (buffer.getWritePointer (0, start), buffer.getWritePointer (1, start), n);
    }
}

juce::AudioBuffer<float> impulseResponse (int lengthSamples, const BlockProcess& process)
{
    juce::AudioBuffer<float> buffer (2, lengthSamples);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    processInBlocks (buffer, process);
    return buffer;
}

double decayTimeSeconds (const juce::AudioBuffer<float>& response, double sampleRate)
{
    // Measured below the damping: two one-pole low-passes at 1.5 kHz.
    juce::AudioBuffer<float> band (response);
    for (int ch = 0; ch < band.getNumChannels(); ++ch)
    {
        OnePole first, second;
        // The second filter copies the first's coefficient instead of computing it again, so both
        // stages share one cutoff.
        first.setCutoff (1500.0f, static_cast<float> (sampleRate));
        second.g = first.g;
        for (int i = 0; i < band.getNumSamples(); ++i)
            band.setSample (ch, i, second.lowpass (first.lowpass (band.getSample (ch, i))));
    }

    const auto n = band.getNumSamples();
    std::vector<double> remaining (static_cast<size_t> (n));
    double sum = 0.0;
    // Walks backwards so that remaining[i] holds the energy of all channels from i to the end; it
    // never increases with i.
    for (int i = n - 1; i >= 0; --i)
    {
        for (int ch = 0; ch < band.getNumChannels(); ++ch)
            sum += static_cast<double> (band.getSample (ch, i)) * band.getSample (ch, i);
        remaining[static_cast<size_t> (i)] = sum;
    }
    if (sum <= 0.0)
        return 0.0;

    // Least-squares line through the decay curve between −5 and −35 dB.
    double st = 0.0, sd = 0.0, stt = 0.0, sdt = 0.0;
    int count = 0;
    // Points above -5 dB are skipped and the loop stops at the first point below -35 dB; since the
    // curve only falls, the fitted points form one contiguous run.
    for (int i = 0; i < n; ++i)
    {
        const auto db = 10.0 * std::log10 (remaining[static_cast<size_t> (i)] / sum);
        if (db > -5.0)
            continue;
        if (db < -35.0)
            break;
        const auto t = i / sampleRate;
        st += t;
        sd += db;
        stt += t * t;
        sdt += t * db;
        ++count;
    }
    if (count < 2)
        return 0.0;
    const auto slope = (count * sdt - st * sd) / (count * stt - st * st);
    // The slope is in dB per second, so a slope of -30 dB/s gives 2 s to fall 60 dB.
    return -60.0 / slope;
}

double rms (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    // A negative end means the buffer's end. An empty range gives count 0 and returns 0 rather
    // than dividing by it.
    if (end < 0)
        end = buffer.getNumSamples();
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
            sum += static_cast<double> (buffer.getSample (ch, i)) * buffer.getSample (ch, i);
    const auto count = static_cast<double> (buffer.getNumChannels()) * (end - start);
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}
bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    return sameSamples (a, b);
}

std::uint64_t bitsHash (const juce::AudioBuffer<float>& b)
{
    // 64-bit FNV-1a offset basis and prime, fed each sample's four bit-pattern bytes low byte
    // first. Because bits are hashed, +0 and -0 hash differently even though they compare equal.
    std::uint64_t h = 1469598103934665603ull;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int n = 0; n < b.getNumSamples(); ++n)
        {
            const auto x = b.getSample (ch, n);
            std::uint32_t bits = 0;
            // memcpy reads the float's bit pattern without breaking aliasing rules.
            std::memcpy (&bits, &x, sizeof (bits));
            for (int k = 0; k < 4; ++k)
                h = (h ^ ((bits >> (8 * k)) & 0xffu)) * 1099511628211ull;
        }
    return h;
}
} // namespace ReverbMeasure
