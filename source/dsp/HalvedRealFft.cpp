#include "dsp/HalvedRealFft.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

// With x of n points, e and o its even and odd samples, E and O their transforms of m = n / 2
// points and W = e^(−2πi / n):
//   X[k] = E[k] + W^k O[k],  X[m − k] = conj (E[k] − W^k O[k])   for k = 0 … m / 2,
// and back, with the inverse unscaled like FFTW's (the sum over all n bins):
//   e = inverse_m (X[k] + conj X[m − k]),  o = inverse_m ((X[k] − conj X[m − k]) · W^−k).

namespace
{
int roundUp (int count, int multiple) noexcept { return (count + multiple - 1) / multiple * multiple; }

// Where a step's half-size transform puts its bins and its samples in the scratch (both on
// AlignedFloats' boundaries, as FFTW's plans were made for).
float* halfBinsIn (float* scratch) noexcept { return scratch; }
float* halfSamplesIn (float* scratch, int half) noexcept { return scratch + roundUp (half + 2, 16); }

// Four floats side by side; the loops below take four bins (or samples) a step, with the same
// arithmetic as one at a time. Unaligned loads and stores.
using Four = float __attribute__ ((vector_size (16), aligned (4)));
inline Four load (const float* p) noexcept
{
    Four x;
    __builtin_memcpy (&x, p, sizeof (x));
    return x;
}
inline void store (float* p, Four x) noexcept { __builtin_memcpy (p, &x, sizeof (x)); }
inline Four reversed (Four x) noexcept { return __builtin_shufflevector (x, x, 3, 2, 1, 0); }

// Four interleaved bins (re, im, …) from p, as real and imaginary parts; `mirrored`: the four
// bins that end at p + 8, last first.
struct Bins
{
    Four re, im;
};
inline Bins loadBins (const float* p) noexcept
{
    const auto low = load (p), high = load (p + 4);
    return { __builtin_shufflevector (low, high, 0, 2, 4, 6), __builtin_shufflevector (low, high, 1, 3, 5, 7) };
}
inline Bins loadMirroredBins (const float* p) noexcept
{
    const auto low = load (p), high = load (p + 4);
    return { __builtin_shufflevector (high, low, 2, 0, 6, 4), __builtin_shufflevector (high, low, 3, 1, 7, 5) };
}
inline void storeBins (float* p, Bins b) noexcept
{
    store (p, __builtin_shufflevector (b.re, b.im, 0, 4, 1, 5));
    store (p + 4, __builtin_shufflevector (b.re, b.im, 2, 6, 3, 7));
}

// out[i] = frame[spacing · (2i + first)] for i < count (a multiple of four); spacing 1 or 2.
template <int first>
void gather (const float* frame, int spacing, int count, float* out) noexcept
{
    if (spacing == 1)
    {
        for (int i = 0; i < count; i += 4)
        {
            const auto low = load (frame + 2 * i), high = load (frame + 2 * i + 4);
            store (out + i, __builtin_shufflevector (low, high, first, first + 2, first + 4, first + 6));
        }
        return;
    }
    for (int i = 0; i < count; i += 4)
    {
        // The last two loads end at the sample they give, so nothing past the last one is read.
        const auto* p = frame + 4 * i + 2 * first;
        const auto a = load (p), b = load (p + 4), c = load (p + 5), d = load (p + 9);
        const auto ab = __builtin_shufflevector (a, b, 0, 4, 0, 4);
        const auto cd = __builtin_shufflevector (c, d, 3, 7, 3, 7);
        store (out + i, __builtin_shufflevector (ab, cd, 0, 1, 4, 5));
    }
}

// out[spacing · (2i + first)] = samples[i] for i < count (a multiple of four); the other
// floats of out are kept.
void scatter (const float* samples, int first, int spacing, int count, float* out) noexcept
{
    if (spacing != 1)
    {
        for (int i = 0; i < count; ++i)
            out[spacing * (2 * i + first)] = samples[i];
        return;
    }
    for (int i = 0; i < count; i += 4)
    {
        const auto x = load (samples + i);
        const auto low = load (out + 2 * i), high = load (out + 2 * i + 4);
        if (first == 0)
        {
            store (out + 2 * i, __builtin_shufflevector (x, low, 0, 5, 1, 7));
            store (out + 2 * i + 4, __builtin_shufflevector (x, high, 2, 5, 3, 7));
        }
        else
        {
            store (out + 2 * i, __builtin_shufflevector (low, x, 0, 4, 2, 5));
            store (out + 2 * i + 4, __builtin_shufflevector (high, x, 0, 6, 2, 7));
        }
    }
}
// Bins k and m − k of the whole transform (of 2 · half points, with the twiddles wr and wi)
// from the same butterfly, four k at a time: `put` writes four bins from k on, `putOne` one
// bin; k = m / 4 meets itself.
template <typename Put, typename PutOne>
void butterflies (const float* evenBins, const float* oddBins, const float* wr, const float* wi, int half, Put put, PutOne putOne) noexcept
{
    const auto quarter = half / 2;
    for (int k = 0; k < quarter; k += 4)
    {
        const auto e = loadBins (evenBins + 2 * k), o = loadBins (oddBins + 2 * k);
        const auto twr = load (wr + k), twi = load (wi + k);
        const auto tr = twr * o.re - twi * o.im;
        const auto ti = twr * o.im + twi * o.re;
        put (k, e.re + tr, e.im + ti);
        put (half - k - 3, reversed (e.re - tr), reversed (ti - e.im));
    }
    const auto k = quarter;
    const auto er = evenBins[2 * k], ei = evenBins[2 * k + 1], orr = oddBins[2 * k], oi = oddBins[2 * k + 1];
    putOne (k, er + (wr[k] * orr - wi[k] * oi), ei + (wr[k] * oi + wi[k] * orr));
}
} // namespace

int HalvedRealFft::scratchFloats (int size) noexcept { return roundUp (size / 2 + 2, 16) + size / 2; }

int HalvedRealFft::evenBinsFloats (int size) noexcept { return size / 2 + 2; }

HalvedRealFft::HalvedRealFft (int size)
    : n (size),
      half (size / 2),
      halfFft (RealFft::ofSize (size / 2)),
      twiddleRe (static_cast<size_t> (size / 4 + 1)),
      twiddleIm (static_cast<size_t> (size / 4 + 1))
{
    if (size < 16 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("HalvedRealFft: the size must be a power of two of at least 16");
    const auto quarter = size / 4;
    for (int k = 0; k <= quarter; ++k)
    {
        const auto angle = 2.0 * M_PI * static_cast<double> (k) / static_cast<double> (size);
        twiddleRe[static_cast<size_t> (k)] = static_cast<float> (std::cos (angle));
        twiddleIm[static_cast<size_t> (k)] = static_cast<float> (-std::sin (angle));
    }
    // Exact where the butterflies meet themselves (k = n / 4) so that both of its writes agree.
    twiddleRe[static_cast<size_t> (quarter)] = 0.0f;
    twiddleIm[static_cast<size_t> (quarter)] = -1.0f;
}

const HalvedRealFft& HalvedRealFft::ofSize (int size)
{
    // Kept until the process ends, as RealFft's are.
    static std::mutex lock;
    static auto* made = new std::map<int, std::unique_ptr<HalvedRealFft>>();
    const std::lock_guard<std::mutex> guard (lock);
    auto& fft = (*made)[size];
    if (fft == nullptr)
        fft.reset (new HalvedRealFft (size));
    return *fft;
}

void HalvedRealFft::forwardEvens (const float* frame, float* evenBins, float* scratch, int spacing) const noexcept
{
    auto* samples = halfSamplesIn (scratch, half);
    gather<0> (frame, spacing, half, samples);
    halfFft.forward (samples, evenBins);
}

void HalvedRealFft::forwardOdds (const float* frame, const float* evenBins, float* bins, float* scratch, int spacing) const noexcept
{
    auto* samples = halfSamplesIn (scratch, half);
    auto* oddBins = halfBinsIn (scratch);
    gather<1> (frame, spacing, half, samples);
    halfFft.forward (samples, oddBins);

    butterflies (evenBins, oddBins, twiddleRe.data(), twiddleIm.data(), half,
                 [bins] (int k, Four re, Four im) { storeBins (bins + 2 * k, { re, im }); },
                 [bins] (int k, float re, float im) {
                     bins[2 * k] = re;
                     bins[2 * k + 1] = im;
                 });
    bins[1] = 0.0f;
    bins[2 * half + 1] = 0.0f;
}

void HalvedRealFft::join (const float* evenBins, const float* oddBins, float* re, float* im, int paddedBins) const noexcept
{
    butterflies (
        evenBins, oddBins, twiddleRe.data(), twiddleIm.data(), half,
        [re, im] (int k, Four r, Four i) {
            store (re + k, r);
            store (im + k, i);
        },
        [re, im] (int k, float r, float i) {
            re[k] = r;
            im[k] = i;
        });
    im[0] = 0.0f;
    im[half] = 0.0f;
    for (int b = half + 1; b < paddedBins; ++b)
        re[b] = im[b] = 0.0f;
}

void HalvedRealFft::evenSamplesBins (const float* bins, float* halfBins) const noexcept
{
    const auto quarter = half / 2;
    for (int k = 0; k < quarter; k += 4)
    {
        const auto a = loadBins (bins + 2 * k), b = loadMirroredBins (bins + 2 * (half - k - 3));
        storeBins (halfBins + 2 * k, { a.re + b.re, a.im - b.im });
    }
    halfBins[2 * quarter] = bins[2 * quarter] + bins[2 * quarter];
    halfBins[2 * quarter + 1] = 0.0f;
    halfBins[1] = 0.0f;
}

void HalvedRealFft::oddSamplesBins (const float* bins, float* halfBins) const noexcept
{
    const auto* wr = twiddleRe.data();
    const auto* wi = twiddleIm.data();
    const auto quarter = half / 2;
    for (int k = 0; k < quarter; k += 4)
    {
        const auto a = loadBins (bins + 2 * k), b = loadMirroredBins (bins + 2 * (half - k - 3));
        const auto dr = a.re - b.re, di = a.im + b.im;
        const auto twr = load (wr + k), twi = load (wi + k);
        storeBins (halfBins + 2 * k, { dr * twr + di * twi, di * twr - dr * twi });
    }
    halfBins[0] = bins[0] - bins[2 * half]; // W^0 = 1, and the imaginary parts at 0 and m are not taken
    halfBins[1] = 0.0f;
    halfBins[2 * quarter] = -2.0f * bins[2 * quarter + 1]; // W^(m / 2) = −i
    halfBins[2 * quarter + 1] = 0.0f;
}

void HalvedRealFft::inverseEvensOfSecondHalf (const float* bins, float* secondHalf, float* scratch, int spacing) const noexcept
{
    evenSamplesBins (bins, halfBinsIn (scratch));
    playSecondHalf (scratch, 0, secondHalf, spacing);
}

void HalvedRealFft::inverseOddsOfSecondHalf (const float* bins, float* secondHalf, float* scratch, int spacing) const noexcept
{
    oddSamplesBins (bins, halfBinsIn (scratch));
    playSecondHalf (scratch, 1, secondHalf, spacing);
}

// The half-size inverse transform of the bins at the scratch's start; the second half of its
// samples goes to secondHalf[spacing · (2i + first)].
void HalvedRealFft::playSecondHalf (float* scratch, int first, float* secondHalf, int spacing) const noexcept
{
    auto* samples = halfSamplesIn (scratch, half);
    halfFft.inverse (halfBinsIn (scratch), samples);
    scatter (samples + half / 2, first, spacing, half / 2, secondHalf);
}
