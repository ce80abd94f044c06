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
    #include "dsp/FftwPlanning.h"
    #include "dsp/FftwWisdom.h"

// Plans as FftwPlanning says (tools/fftwwisdom records FFTW's choices for them the same way).
struct RealFft::Plans
{
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    explicit Plans (int size)
    {
        const auto count = static_cast<size_t> (size);
        AlignedFloats samples (count, AlignedFloats::Contents::unset), bins (count + 2, AlignedFloats::Contents::unset);
        const std::lock_guard<std::mutex> lock (fftwPlannerLock());
        FftwWisdom::load();
        forward = fftwf_plan_dft_r2c_1d (size, samples.data(), reinterpret_cast<fftwf_complex*> (bins.data()), FftwPlanning::forwardFlags);
        inverse = fftwf_plan_dft_c2r_1d (size, reinterpret_cast<fftwf_complex*> (bins.data()), samples.data(), FftwPlanning::inverseFlags);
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
