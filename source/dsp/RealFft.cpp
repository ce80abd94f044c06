#include "dsp/RealFft.h"

#include "dsp/FftwPlanner.h"

#include <juce_dsp/juce_dsp.h>

#include <map>
#include <memory>

std::mutex& fftwPlannerLock() noexcept
{
    static auto* lock = new std::mutex();
    return *lock;
}

#if JUCE_DSP_USE_STATIC_FFTW
    #include <fftw3.h>

// Plans for aligned out-of-place arrays without FFTW's buffered solvers: they run without
// allocating. Estimated, not measured: measuring would take a second per size at start-up.
struct RealFft::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    explicit Plans (int size)
    {
        const auto count = static_cast<size_t> (size);
        AlignedFloats samples (count), bins (count + 2);
        const auto flags = FFTW_ESTIMATE | FFTW_NO_BUFFERING;
        const std::lock_guard<std::mutex> lock (fftwPlannerLock());
        forward = fftwf_plan_dft_r2c_1d (size, samples.data(), reinterpret_cast<fftwf_complex*> (bins.data()), flags);
        inverse = fftwf_plan_dft_c2r_1d (size, reinterpret_cast<fftwf_complex*> (bins.data()), samples.data(), flags | FFTW_DESTROY_INPUT);
    }

    ~Plans()
    {
        const std::lock_guard<std::mutex> lock (fftwPlannerLock());
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (inverse);
    }
};

void RealFft::forward (float* samples, float* bins) const noexcept
{
    fftwf_execute_dft_r2c (plans->forward, samples, reinterpret_cast<fftwf_complex*> (bins));
}

void RealFft::inverse (float* bins, float* samples) const noexcept
{
    fftwf_execute_dft_c2r (plans->inverse, reinterpret_cast<fftwf_complex*> (bins), samples);
}
#else
std::mutex& fftwPlannerLock() noexcept
{
    static auto* lock = new std::mutex();
    return *lock;
}

// Without FFTW: JUCE's own FFT, in place in a scratch array per call site would need memory on
// the audio thread, so each transform keeps one and runs under a spin lock (the rare
// concurrent call waits for the other's few microseconds).
struct RealFft::Plans
{
    juce::dsp::FFT fft;
    mutable juce::HeapBlock<float> scratch;
    mutable juce::SpinLock busy;
    int size;

    explicit Plans (int n) : fft (juce::roundToInt (std::log2 (n))), size (n) { scratch.calloc (static_cast<size_t> (2 * n)); }
};

void RealFft::forward (float* samples, float* bins) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (plans->busy);
    std::copy (samples, samples + n, plans->scratch.get());
    plans->fft.performRealOnlyForwardTransform (plans->scratch.get(), true);
    std::copy (plans->scratch.get(), plans->scratch.get() + n + 2, bins);
}

void RealFft::inverse (float* bins, float* samples) const noexcept
{
    const juce::SpinLock::ScopedLockType lock (plans->busy);
    std::copy (bins, bins + n + 2, plans->scratch.get());
    plans->fft.performRealOnlyInverseTransform (plans->scratch.get());
    for (int i = 0; i < n; ++i)
        samples[i] = plans->scratch[i] * static_cast<float> (n); // JUCE scales its inverse by 1 / n
}
#endif

RealFft::RealFft (int size) : n (size), plans (new Plans (size)) {}

RealFft::~RealFft() { delete plans; }

const RealFft& RealFft::ofSize (int size)
{
    // Kept until the process ends, never destroyed: hosts unload plug-ins in any order, and a
    // transform outliving its planner's lock must not matter.
    static std::mutex lock;
    static auto* made = new std::map<int, std::unique_ptr<RealFft>>();
    const std::lock_guard<std::mutex> guard (lock);
    auto& fft = (*made)[size];
    if (fft == nullptr)
        fft.reset (new RealFft (size));
    return *fft;
}
