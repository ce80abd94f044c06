// JUCE's FFTW engine plans every transform in place and for arrays of any alignment. With
// Debian's FFTW such plans allocate memory on every call (on the audio thread, inside the
// convolutions) and run at less than half of FFTW's speed. The build points JUCE's seven FFTW
// calls here (cmake/NadrelFftw.cmake): each transform also gets an aligned, out-of-place plan
// with its own scratch arrays, planned when JUCE plans (never on the audio thread), and every
// call runs that plan, copying through the scratch arrays where the caller's arrays do not fit
// it. JUCE's own plan is kept for a call that finds the scratch arrays in use by another thread.

#if JUCE_DSP_USE_STATIC_FFTW

    #include "dsp/FftwPlanner.h"

    #include <fftw3.h>

    #include <atomic>
    #include <cstring>
    #include <new>

namespace
{
enum class Kind
{
    complexToComplex,
    realToComplex,
    complexToReal
};

struct Transform
{
    fftwf_plan fast = nullptr;
    fftwf_plan juce = nullptr;
    float* scratchIn = nullptr;
    float* scratchOut = nullptr;
    size_t inFloats = 0;
    size_t outFloats = 0;
    std::atomic_flag busy = ATOMIC_FLAG_INIT;

    ~Transform()
    {
        if (fast != nullptr)
            fftwf_destroy_plan (fast);
        if (juce != nullptr)
            fftwf_destroy_plan (juce);
        fftwf_free (scratchIn);
        fftwf_free (scratchOut);
    }
};

// FFTW may run a plan on other arrays than it was planned on when they have the same
// alignment; the scratch arrays come from FFTW's allocator.
bool fitsFastPlan (const void* p) noexcept
{
    return fftwf_alignment_of (static_cast<float*> (const_cast<void*> (p))) == 0;
}

// Estimate plans for aligned out-of-place arrays, without the buffered solvers: FFTW runs
// these without allocating.
unsigned fastFlags (int jucesFlags) noexcept
{
    return (static_cast<unsigned> (jucesFlags) & ~static_cast<unsigned> (FFTW_UNALIGNED)) | FFTW_NO_BUFFERING;
}

template <typename MakeFast>
void* makeTransform (fftwf_plan juces, size_t inFloats, size_t outFloats, MakeFast&& makeFast)
{
    if (juces == nullptr)
        return nullptr;

    auto* t = new (std::nothrow) Transform;
    if (t == nullptr)
    {
        fftwf_destroy_plan (juces);
        return nullptr;
    }
    t->juce = juces;
    t->inFloats = inFloats;
    t->outFloats = outFloats;
    t->scratchIn = fftwf_alloc_real (inFloats);
    t->scratchOut = fftwf_alloc_real (outFloats);
    if (t->scratchIn != nullptr && t->scratchOut != nullptr)
        t->fast = makeFast (t->scratchIn, t->scratchOut);
    return t;
}

template <typename RunFast, typename RunJuces>
void execute (void* plan, void* in, void* out, RunFast&& runFast, RunJuces&& runJuces) noexcept
{
    auto& t = *static_cast<Transform*> (plan);
    if (t.fast == nullptr || t.busy.test_and_set (std::memory_order_acquire))
    {
        runJuces (t.juce, in, out);
        return;
    }

    auto* source = static_cast<float*> (in);
    if (! fitsFastPlan (in))
    {
        std::memcpy (t.scratchIn, in, t.inFloats * sizeof (float));
        source = t.scratchIn;
    }
    auto* target = fitsFastPlan (out) && out != source ? static_cast<float*> (out) : t.scratchOut;

    runFast (t.fast, source, target);

    if (target != out)
        std::memcpy (out, target, t.outFloats * sizeof (float));
    t.busy.clear (std::memory_order_release);
}

fftwf_complex* complexArray (void* p) noexcept { return static_cast<fftwf_complex*> (p); }
fftwf_complex* complexArray (float* p) noexcept { return reinterpret_cast<fftwf_complex*> (p); }
float* realArray (void* p) noexcept { return static_cast<float*> (p); }

size_t halfSpectrumFloats (int n) noexcept { return 2 * (static_cast<size_t> (n) / 2 + 1); }
} // namespace

extern "C"
{
    // The declarations JUCE's juce_FFT.cpp makes for these (under their FFTW names).
    void* nadrel_fftwf_plan_dft_1d (int, void*, void*, int, int);
    void* nadrel_fftwf_plan_dft_r2c_1d (int, void*, void*, int);
    void* nadrel_fftwf_plan_dft_c2r_1d (int, void*, void*, int);
    void nadrel_fftwf_destroy_plan (void*);
    void nadrel_fftwf_execute_dft (void*, void*, void*);
    void nadrel_fftwf_execute_dft_r2c (void*, void*, void*);
    void nadrel_fftwf_execute_dft_c2r (void*, void*, void*);

    void* nadrel_fftwf_plan_dft_1d (int n, void* in, void* out, int sign, int flags)
    {
        // JUCE plans under a lock of its own; our own transforms (RealFft) plan beside it.
        const std::lock_guard<std::mutex> lock (fftwPlannerLock());
        const auto floats = 2 * static_cast<size_t> (n);
        return makeTransform (fftwf_plan_dft_1d (n, complexArray (in), complexArray (out), sign, static_cast<unsigned> (flags)), floats, floats,
                              [&] (float* a, float* b) { return fftwf_plan_dft_1d (n, complexArray (a), complexArray (b), sign, fastFlags (flags)); });
    }

    void* nadrel_fftwf_plan_dft_r2c_1d (int n, void* in, void* out, int flags)
    {
        const std::lock_guard<std::mutex> lock (fftwPlannerLock());
        return makeTransform (fftwf_plan_dft_r2c_1d (n, realArray (in), complexArray (out), static_cast<unsigned> (flags)), static_cast<size_t> (n),
                              halfSpectrumFloats (n),
                              [&] (float* a, float* b) { return fftwf_plan_dft_r2c_1d (n, a, complexArray (b), fastFlags (flags)); });
    }

    void* nadrel_fftwf_plan_dft_c2r_1d (int n, void* in, void* out, int flags)
    {
        const std::lock_guard<std::mutex> lock (fftwPlannerLock());
        return makeTransform (fftwf_plan_dft_c2r_1d (n, complexArray (in), realArray (out), static_cast<unsigned> (flags)), halfSpectrumFloats (n),
                              static_cast<size_t> (n),
                              [&] (float* a, float* b) { return fftwf_plan_dft_c2r_1d (n, complexArray (a), b, fastFlags (flags)); });
    }

    void nadrel_fftwf_destroy_plan (void* plan)
    {
        const std::lock_guard<std::mutex> lock (fftwPlannerLock());
        delete static_cast<Transform*> (plan);
    }

    void nadrel_fftwf_execute_dft (void* plan, void* in, void* out)
    {
        execute (
            plan, in, out, [] (fftwf_plan p, float* a, float* b) { fftwf_execute_dft (p, complexArray (a), complexArray (b)); },
            [] (fftwf_plan p, void* a, void* b) { fftwf_execute_dft (p, complexArray (a), complexArray (b)); });
    }

    void nadrel_fftwf_execute_dft_r2c (void* plan, void* in, void* out)
    {
        execute (
            plan, in, out, [] (fftwf_plan p, float* a, float* b) { fftwf_execute_dft_r2c (p, a, complexArray (b)); },
            [] (fftwf_plan p, void* a, void* b) { fftwf_execute_dft_r2c (p, realArray (a), complexArray (b)); });
    }

    void nadrel_fftwf_execute_dft_c2r (void* plan, void* in, void* out)
    {
        execute (
            plan, in, out, [] (fftwf_plan p, float* a, float* b) { fftwf_execute_dft_c2r (p, complexArray (a), b); },
            [] (fftwf_plan p, void* a, void* b) { fftwf_execute_dft_c2r (p, complexArray (a), realArray (b)); });
    }
}

#endif
