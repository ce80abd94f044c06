#include "reverb/HaloEarlyResponse.h"

#include "dsp/OnePole.h"
#include "dsp/WideBuild.h"
#include "reverb/EarlySoftKernels.h"
#include "reverb/ReverbCharDetail.h"
#include "reverb/SharedResults.h"

#include <cmath>
#include <vector>

namespace HaloEarlyResponse
{
namespace
{
constexpr float midScale = 0.9f;
constexpr float sideScale = 1.4f;
constexpr double kernelSeconds = 0.006;
constexpr float lowpassHz = 5000.0f;

// A silent response has nothing to restore; leave it silent rather than divide by zero.
void scaleToEnergy (juce::AudioBuffer<float>& buffer, double targetEnergy)
{
    const auto current = energy (buffer);
    if (current > 0.0)
        buffer.applyGain (static_cast<float> (std::sqrt (targetEnergy / current)));
}

void widen (juce::AudioBuffer<float>& response)
{
    const auto before = energy (response);
    auto* left = response.getWritePointer (0);
    auto* right = response.getWritePointer (1);
    for (int i = 0; i < response.getNumSamples(); ++i)
    {
        const auto mid = 0.5f * (left[i] + right[i]) * midScale;
        const auto side = 0.5f * (left[i] - right[i]) * sideScale;
        left[i] = mid + side;
        right[i] = mid - side;
    }
    scaleToEnergy (response, before);
}

// Σ_k kernel[k] · x[i − k] for i < n, summed in double precision in tap order, into out.
// x has taps − 1 zeros before its first sample (a zero term leaves a sum exactly as it was, so
// every output is what summing only its own terms gives). Sixteen outputs stay in registers
// while every tap passes over them; the last few one by one.
[[gnu::always_inline]] inline void softenBody (const double* x, const double* kernel, int taps, float* out, int n) noexcept
{
    using Doubles = double __attribute__ ((vector_size (32), aligned (8)));
    constexpr int width = 16;
    int i = 0;
    for (; i + width <= n; i += width)
    {
        Doubles sums[width / 4] {};
        for (int k = 0; k < taps; ++k)
        {
            const auto tap = kernel[k];
            for (int j = 0; j < width / 4; ++j)
            {
                Doubles four;
                __builtin_memcpy (&four, x + i + 4 * j - k, sizeof (four));
                sums[j] += tap * four;
            }
        }
        for (int j = 0; j < width; ++j)
            out[i + j] = static_cast<float> (sums[j / 4][j % 4]);
    }
    for (; i < n; ++i)
    {
        auto sum = 0.0;
        for (int k = 0; k < taps; ++k)
            sum += kernel[k] * x[i - k];
        out[i] = static_cast<float> (sum);
    }
}

void softenBaseline (const double* x, const double* kernel, int taps, float* out, int n) noexcept { softenBody (x, kernel, taps, out, n); }

NADREL_WIDE_TARGET void softenWide (const double* x, const double* kernel, int taps, float* out, int n) noexcept
{
    softenBody (x, kernel, taps, out, n);
}

// Direct-form causal convolution with the size class's soft kernel, resampled to the
// response's rate by nearest tap; the output keeps the input's length.
void soften (juce::AudioBuffer<float>& response, double responseSampleRate, int sizeClass)
{
    const auto taps = juce::jmax (1, static_cast<int> (std::floor (kernelSeconds * responseSampleRate)));
    const auto& kernels = EarlySoftKernels::data[static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass))];
    const auto n = response.getNumSamples();
    std::vector<double> padded (static_cast<size_t> (taps - 1 + n), 0.0);
    std::vector<double> kernel (static_cast<size_t> (taps));

    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& table = kernels[static_cast<size_t> (ch)];
        for (int k = 0; k < taps; ++k)
        {
            const auto source = juce::jmin (EarlySoftKernels::length - 1, static_cast<int> (std::floor (k * 48000.0 / responseSampleRate)));
            kernel[static_cast<size_t> (k)] = static_cast<double> (table[static_cast<size_t> (source)]);
        }

        auto* samples = response.getWritePointer (ch);
        std::copy (samples, samples + n, padded.begin() + (taps - 1));
        const auto* x = padded.data() + (taps - 1);
        if (WideBuild::enabled())
            softenWide (x, kernel.data(), taps, samples, n);
        else
            softenBaseline (x, kernel.data(), taps, samples, n);
    }
}

void roundOff (juce::AudioBuffer<float>& response, double responseSampleRate)
{
    const auto rate = static_cast<float> (responseSampleRate);
    for (int ch = 0; ch < 2; ++ch)
    {
        OnePole filter;
        filter.setCutoff (juce::jmin (0.45f * rate, lowpassHz), rate);
        auto* samples = response.getWritePointer (ch);
        for (int i = 0; i < response.getNumSamples(); ++i)
            samples[i] = filter.lowpass (samples[i]);
    }
}
} // namespace

double energy (const juce::AudioBuffer<float>& buffer)
{
    double sum = 0.0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            sum += static_cast<double> (samples[i]) * samples[i];
    }
    return sum;
}

SharedBuffer shaped (const SharedBuffer& response, double responseSampleRate, int sizeClass)
{
    if (response == nullptr || response->getNumChannels() < 2 || response->getNumSamples() < 1 || responseSampleRate <= 0.0)
        return response;

    // Every instance shapes the same three room responses: each is shaped once per process.
    static SharedResults made (6);
    return made.get (SharedResults::keyOf (responseSampleRate, sizeClass), response, [&] {
        auto result = *response;
        widen (result);
        const auto reshapedEnergy = energy (result);
        soften (result, responseSampleRate, sizeClass);
        roundOff (result, responseSampleRate);
        scaleToEnergy (result, reshapedEnergy);
        return result;
    });
}

void shape (juce::AudioBuffer<float>& response, double responseSampleRate, int sizeClass)
{
    const auto original = std::make_shared<const juce::AudioBuffer<float>> (std::move (response));
    response = *shaped (original, responseSampleRate, sizeClass);
}
} // namespace HaloEarlyResponse
