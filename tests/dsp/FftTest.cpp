// JUCE's FFT as this build runs it (FFTW with the plans of source/dsp/FftwAlignedPlans.cpp,
// or JUCE's own code where FFTW is not linked): right results on arrays of any alignment,
// no allocation or lock once planned, and convolutions that equal a direct convolution.

#include "support/RealtimeGuard.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
std::vector<float> randomSignal (size_t length, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (length);
    for (auto& v : x)
        v = dist (gen);
    return x;
}

// The spectrum by the definition, in double precision.
std::vector<std::complex<double>> directDft (const std::vector<float>& x)
{
    const auto n = x.size();
    std::vector<std::complex<double>> spectrum (n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < n; ++i)
            sum += static_cast<double> (x[i]) * std::polar (1.0, -juce::MathConstants<double>::twoPi * static_cast<double> ((k * i) % n) / static_cast<double> (n));
        spectrum[k] = sum;
    }
    return spectrum;
}
} // namespace

// Forward and inverse real transforms, on an aligned array and on one shifted by one float
// (the arrays JUCE hands over are not always aligned): the spectrum is the DFT's, the inverse
// gives the signal back, and both arrays give the same bits.
TEST (JuceFft, RealTransformsAreRightOnAnyAlignment)
{
    for (const int order : { 4, 7, 9, 10, 12 })
    {
        const auto n = static_cast<size_t> (1) << order;
        const auto signal = randomSignal (n, static_cast<unsigned> (order));
        const auto expected = directDft (signal);
        juce::dsp::FFT fft (order);

        std::vector<float> storage (2 * n + 4, 0.0f);
        for (const size_t offset : { size_t { 0 }, size_t { 1 } })
        {
            auto* data = storage.data() + offset;
            std::fill (storage.begin(), storage.end(), 0.0f);
            std::copy (signal.begin(), signal.end(), data);
            fft.performRealOnlyForwardTransform (data);

            double worst = 0.0;
            for (size_t k = 0; k < n; ++k)
                worst = std::max (worst, std::abs (std::complex<double> (data[2 * k], data[2 * k + 1]) - expected[k]));
            EXPECT_LT (worst, 1.0e-5 * static_cast<double> (n)) << "size " << n << ", offset " << offset;

            fft.performRealOnlyInverseTransform (data);
            for (size_t i = 0; i < n; ++i)
                ASSERT_NEAR (data[i], signal[i], 1.0e-5f) << "size " << n << ", offset " << offset << ", sample " << i;
        }

        std::vector<float> aligned (2 * n), shifted (2 * n + 1);
        std::copy (signal.begin(), signal.end(), aligned.begin());
        std::copy (signal.begin(), signal.end(), shifted.begin() + 1);
        fft.performRealOnlyForwardTransform (aligned.data());
        fft.performRealOnlyForwardTransform (shifted.data() + 1);
        for (size_t i = 0; i < 2 * n; ++i)
            ASSERT_EQ (aligned[i], shifted[i + 1]) << "size " << n << ", float " << i;
    }
}

TEST (JuceFft, ComplexTransformsAreRightOnAnyAlignment)
{
    constexpr int order = 9;
    constexpr size_t n = 1 << order;
    const auto signal = randomSignal (n, 3);
    const auto expected = directDft (signal);
    juce::dsp::FFT fft (order);

    std::vector<juce::dsp::Complex<float>> in (n + 1), out (n + 1), back (n + 1);
    for (size_t i = 0; i < n; ++i)
        in[i + 1] = { signal[i], 0.0f };

    // Output shifted by one complex value: not aligned for FFTW's SIMD code.
    fft.perform (in.data() + 1, out.data() + 1, false);
    for (size_t k = 0; k < n; ++k)
        ASSERT_LT (std::abs (std::complex<double> (out[k + 1].real(), out[k + 1].imag()) - expected[k]), 1.0e-5 * static_cast<double> (n)) << k;

    fft.perform (out.data() + 1, back.data(), true);
    for (size_t i = 0; i < n; ++i)
        ASSERT_NEAR (back[i].real(), signal[i], 1.0e-5f) << i;
}

// The convolutions call the FFT on the audio thread: once planned, it must not allocate or lock.
TEST (JuceFft, PlannedTransformsNeitherAllocateNorLock)
{
    if (! RealtimeGuard::available())
        GTEST_SKIP() << "sanitizer build: the allocator is the sanitizer's";

    for (const int order : { 8, 9, 10, 11, 13, 14, 15 })
    {
        const auto n = static_cast<size_t> (1) << order;
        juce::dsp::FFT fft (order);
        auto data = randomSignal (2 * n, 9);
        std::vector<juce::dsp::Complex<float>> in (n), out (n);

        RealtimeGuard::Scope scope;
        fft.performRealOnlyForwardTransform (data.data());
        fft.performRealOnlyInverseTransform (data.data());
        fft.performRealOnlyForwardTransform (data.data() + 1); // unaligned
        fft.perform (in.data(), out.data(), false);
        fft.perform (out.data(), in.data(), true);
        EXPECT_TRUE (scope.counts().none()) << "size " << n << ": " << scope.counts().allocations << " allocations, "
                                            << scope.counts().locks << " locks";
    }
}

// Every partitioning the plug-in uses equals the convolution by the definition, block by block
// and whatever the blocks' lengths.
TEST (JuceConvolution, NonUniformPartitionsMatchDirectConvolution)
{
    constexpr double rate = 48000.0;
    constexpr int maximumBlock = 512;
    constexpr int responseLength = 20000;
    constexpr int length = 24000;

    auto response = randomSignal (responseLength, 21);
    for (size_t i = 0; i < response.size(); ++i)
        response[i] *= 0.2f * std::exp (-static_cast<float> (i) / 4000.0f);
    const auto input = randomSignal (length, 22);

    std::vector<double> expected (length, 0.0);
    for (size_t i = 0; i < expected.size(); ++i)
        for (size_t k = 0; k <= i && k < response.size(); ++k)
            expected[i] += static_cast<double> (input[i - k]) * response[k];

    for (const int head : { 128, 256, 4096 })
    {
        juce::dsp::Convolution convolution { juce::dsp::Convolution::NonUniform { head } };
        juce::AudioBuffer<float> ir (1, responseLength);
        ir.copyFrom (0, 0, response.data(), responseLength);
        convolution.loadImpulseResponse (std::move (ir), rate, juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                         juce::dsp::Convolution::Normalise::no);
        convolution.prepare ({ rate, static_cast<juce::uint32> (maximumBlock), 1 });

        std::vector<float> output (length);
        const int blocks[] = { 512, 100, 1, 333, 512, 64 };
        for (int start = 0, b = 0; start < length; ++b)
        {
            const auto n = std::min (blocks[b % 6], length - start);
            juce::AudioBuffer<float> in (1, n), out (1, n);
            in.copyFrom (0, 0, input.data() + start, n);
            juce::dsp::AudioBlock<float> inBlock (in), outBlock (out);
            convolution.process (juce::dsp::ProcessContextNonReplacing<float> (inBlock, outBlock));
            std::copy (out.getReadPointer (0), out.getReadPointer (0) + n, output.begin() + start);
            start += n;
        }

        double worst = 0.0;
        for (size_t i = 0; i < output.size(); ++i)
            worst = std::max (worst, std::abs (output[i] - expected[i]));
        EXPECT_LT (worst, 2.0e-5) << "head " << head;
    }
}
