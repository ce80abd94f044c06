#include "dsp/QuarteredRealFft.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

// With x of n points, e and o its even and odd samples (n / 2 points each) and E, O their
// transforms: E comes from the transforms of x[4i] and x[4i + 2] (the even and the odd samples
// of e), O from those of x[4i + 1] and x[4i + 3], and X from E and O (see HalvedRealFft). Back,
// 2E and 2O come from X, and each gives the second half of e or o in two steps: samples
// n / 2 + 2j of x are e's n / 4 + j, samples n / 2 + 2j + 1 are o's.

namespace
{
int roundUp (int count, int multiple) noexcept { return (count + multiple - 1) / multiple * multiple; }

// The kept floats: the first quarter-size transform's bins, then E (or, back, 2E or 2O).
int quarterBinsFloats (int size) noexcept { return roundUp (size / 4 + 2, 16); }
int halfBinsFloats (int size) noexcept { return roundUp (size / 2 + 2, 16); }

// A step's scratch: the half-size steps' own, then O's bins for the last join.
int halvesScratchFloats (int size) noexcept { return roundUp (HalvedRealFft::scratchFloats (size / 2), 16); }
} // namespace

int QuarteredRealFft::scratchFloats (int size) noexcept { return halvesScratchFloats (size) + halfBinsFloats (size); }

int QuarteredRealFft::keptFloats (int size) noexcept { return quarterBinsFloats (size) + halfBinsFloats (size); }

QuarteredRealFft::QuarteredRealFft (int size)
    : whole (HalvedRealFft::ofSize (size)),
      halves (HalvedRealFft::ofSize (size / 2))
{
}

const QuarteredRealFft& QuarteredRealFft::ofSize (int size)
{
    if (size < 32 || (size & (size - 1)) != 0)
        throw std::invalid_argument ("QuarteredRealFft: the size must be a power of two of at least 32");
    // Kept until the process ends, as RealFft's are.
    static std::mutex lock;
    static auto* made = new std::map<int, std::unique_ptr<QuarteredRealFft>>();
    const std::lock_guard<std::mutex> guard (lock);
    auto& fft = (*made)[size];
    if (fft == nullptr)
        fft.reset (new QuarteredRealFft (size));
    return *fft;
}

void QuarteredRealFft::forward (int step, const float* frame, float* kept, float* re, float* im, int paddedBins, float* scratch) const noexcept
{
    const auto n = size();
    auto* quarterBins = kept;
    auto* halfBins = kept + quarterBinsFloats (n);
    switch (step)
    {
        case 0: halves.forwardEvens (frame, quarterBins, scratch, 2); break;
        case 1: halves.forwardOdds (frame, quarterBins, halfBins, scratch, 2); break;
        case 2: halves.forwardEvens (frame + 1, quarterBins, scratch, 2); break;
        default:
        {
            auto* oddBins = scratch + halvesScratchFloats (n);
            halves.forwardOdds (frame + 1, quarterBins, oddBins, scratch, 2);
            whole.join (halfBins, oddBins, re, im, paddedBins);
            break;
        }
    }
}

void QuarteredRealFft::inverseOfSecondHalf (int step, const float* bins, float* secondHalf, float* kept, float* scratch) const noexcept
{
    auto* halfBins = kept + quarterBinsFloats (size());
    switch (step)
    {
        case 0:
            whole.evenSamplesBins (bins, halfBins);
            halves.inverseEvensOfSecondHalf (halfBins, secondHalf, scratch, 2);
            break;
        case 1: halves.inverseOddsOfSecondHalf (halfBins, secondHalf, scratch, 2); break;
        case 2:
            whole.oddSamplesBins (bins, halfBins);
            halves.inverseEvensOfSecondHalf (halfBins, secondHalf + 1, scratch, 2);
            break;
        default: halves.inverseOddsOfSecondHalf (halfBins, secondHalf + 1, scratch, 2); break;
    }
}
