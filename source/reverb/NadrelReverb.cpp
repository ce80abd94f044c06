/*
 * Runs a two-half plate tank whose halves feed each other, over a mono input that passes a
 * pre-delay, a bandwidth lowpass and a chain of diffusing allpasses, and adds the tank's output
 * taps to the core's early reflections. prepare sizes every line for the rate and ends in reset,
 * which recomputes the rate-bound values in fixed and the coefficients. process hands each chunk
 * to processFew or processChunk. Both paths share the cached geometry, the decay gain, the two
 * feedback values and the phasor, so the tank's state carries on across chunks whichever path
 * runs.
 */
#include "reverb/NadrelReverb.h"

#include "dsp/FlushTiny.h"
#include "dsp/WideBuild.h"
#include "reverb/HaloEarlyResponse.h"
#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

namespace
{
// This is the pre-delay line's capacity, not the delay used. The read distance comes from
// fixed.preDelaySamples, half the row's early delay, and has to fit within this plus the margin of
// 8.
constexpr double preDelaySeconds = 0.12;

// Room to grow: the largest size stretches the tank to about 1.33 × its Hall scale (0.9).
int tankBufferLength (int reference, double rateRatio, int margin) noexcept
{
    // Example: a reference length of 1000 at a rate ratio of 1 gives ceil (1000 × 1.35) + 16 =
    // 1366 samples.
    return static_cast<int> (std::ceil (reference * rateRatio * 0.9 * 1.5)) + margin;
}
} // namespace

void NadrelReverb::TankHalf::prepare (const PlateTank::Half& reference, double rateRatio)
{
    // The modulated allpass gets a wider margin than the other lines because its read point also
    // swings by the excursion.
    modulatedAllpass.prepare (tankBufferLength (reference.modulatedAllpass, rateRatio, 72));
    delay1.prepare (tankBufferLength (reference.delay1, rateRatio, 16));
    allpass2.prepare (tankBufferLength (reference.allpass2, rateRatio, 16));
    delay2.prepare (tankBufferLength (reference.delay2, rateRatio, 16));
}

void NadrelReverb::TankHalf::clear() noexcept
{
    modulatedAllpass.clear();
    delay1.clear();
    allpass2.clear();
    delay2.clear();
    damping.reset();
}

// Each settle call comes before the &&, so it still runs once settled is false. Writing settled &&
// line->settle() would stop settling the remaining lines at the first one not yet at rest.
bool NadrelReverb::TankHalf::settle() noexcept
{
    bool settled = damping.settle();
    for (auto* line : { &modulatedAllpass, &delay1, &allpass2, &delay2 })
        settled = line->settle() && settled;
    return settled;
}

// The delays are kept at two samples or more and allpass 2 at one or more, so tiny length factors
// still give valid reads. The modulated allpass stays fractional and is clamped later, after the
// excursion is added. Example: a delay 1 of 1000 at a factor of 1.2 becomes 1200.
NadrelReverb::HalfLengths NadrelReverb::HalfLengths::of (const PlateTank::Half& reference, float lengthFactor) noexcept
{
    HalfLengths lengths;
    lengths.modulatedAllpass = static_cast<float> (reference.modulatedAllpass) * lengthFactor;
    lengths.delay1 = RingBuffer::SplitDelay::of (std::max (2.0f, static_cast<float> (reference.delay1) * lengthFactor));
    lengths.allpass2 = std::max (1, static_cast<int> (std::floor (static_cast<float> (reference.allpass2) * lengthFactor)));
    lengths.delay2 = RingBuffer::SplitDelay::of (std::max (2.0f, static_cast<float> (reference.delay2) * lengthFactor));
    return lengths;
}

[[gnu::always_inline]] inline float NadrelReverb::TankHalf::process (float x, const HalfLengths& lengths, float excursion, float decayGain) noexcept
{
    // A large excursion against a short length could take the read below two samples. The clamp
    // keeps it at 2 or more.
    const auto modulatedLength = std::max (2.0f, lengths.modulatedAllpass + excursion);
    auto y = modulatedAllpass.allpassCubic (x, modulatedAllpassCoefficient, modulatedLength);
    y = delay1.delayCubic (y, lengths.delay1);
    y = flushTiny (damping.lowpass (y)) * decayGain; // a frozen filter state must not hum on
    y = allpass2.allpass (y, allpass2Coefficient, lengths.allpass2);
    return delay2.delayCubic (y, lengths.delay2);
}

// The exact float comparison works as a cache. processChunk calls this once per stretch, so the
// lengths and tap positions are recomputed only when the glide actually moves the factor.
void NadrelReverb::updateGeometry (float lengthFactor) noexcept
{
    if (lengthFactor == geometry.lengthFactor)
        return;
    geometry.lengthFactor = lengthFactor;
    geometry.left = HalfLengths::of (PlateTank::left, lengthFactor);
    geometry.right = HalfLengths::of (PlateTank::right, lengthFactor);
    auto positions = [lengthFactor] (const auto& taps, auto& out) {
        // Tap positions scale with the tank and are floored to whole samples, never below 1.
        for (size_t k = 0; k < taps.size(); ++k)
            out[k] = std::max (1, static_cast<int> (std::floor (static_cast<float> (taps[k].position) * lengthFactor)));
    };
    positions (PlateTank::leftTaps, geometry.leftTaps);
    positions (PlateTank::rightTaps, geometry.rightTaps);
}

void NadrelReverb::setRoomResponse (int sizeClass, SharedBuffer response, double responseSampleRate)
{
    // The core receives the Halo-reshaped response, which is made once per rate and size class and
    // shared.
    core.early.setResponse (sizeClass, HaloEarlyResponse::shaped (response, responseSampleRate, sizeClass), responseSampleRate);
}

void NadrelReverb::prepare (double sampleRate, int blockSize)
{
    const auto rateRatio = sampleRate / PlateTank::referenceRate;
    preDelay.prepare (static_cast<int> (std::ceil (preDelaySeconds * sampleRate)) + 8);
    for (size_t k = 0; k < diffusers.size(); ++k)
    {
        // The diffusers follow the sample rate only: size and size class leave the onset alone.
        diffuserLength[k] = std::max (1, static_cast<int> (std::lround (PlateTank::inputDiffusers[k] * rateRatio)));
        diffusers[k].prepare (diffuserLength[k] + 16);
    }
    leftHalf.prepare (PlateTank::left, rateRatio);
    rightHalf.prepare (PlateTank::right, rateRatio);
    phasor.setRate (modulationRateHz, sampleRate);

    // reset comes last because it reads core.sampleRate and the applied size class, and it clears
    // every line that was just resized.
    core.prepare (sampleRate, blockSize);
    reset();
}

void NadrelReverb::setParameters (int sizeClass, float size, float dampingHz) noexcept
{
    core.setParameters (sizeClass, size, dampingHz);
    // Coefficients are recomputed only when the core reports them stale, so unchanged parameters
    // skip the pow and the filter setup.
    if (core.coefficientsStale())
        updateCoefficients();
}

float NadrelReverb::effectiveDecayTime (float size) const noexcept
{
    return tuning[static_cast<size_t> (core.applied)].decayTimeMultiplier * ReverbCharDetail::decayTime (core.row(), size);
}

void NadrelReverb::updateRateAndSizeClass() noexcept
{
    const auto& row = core.row();
    const auto rateRatio = static_cast<float> (core.sampleRate / PlateTank::referenceRate);
    // The pre-delay is half the row's early delay, in whole samples at the current rate.
    fixed.preDelaySamples = ReverbCharDetail::roundedSamples (0.5f * row.earlyDelayMs, core.sampleRate);
    fixed.excursion = modulationExcursion * rateRatio;
    fixed.tankScaleAtRate = rateRatio * PlateTank::tankScale[static_cast<size_t> (core.applied)];
    fixed.referenceLengthScale = ReverbCharDetail::lengthScale (row, referenceSize);
}

float NadrelReverb::tankLengthFactor (float size) const noexcept
{
    // At referenceSize this equals tankScaleAtRate. Other sizes scale it by the ratio of the row's
    // length scales.
    return fixed.tankScaleAtRate * ReverbCharDetail::lengthScale (core.row(), size) / fixed.referenceLengthScale;
}

void NadrelReverb::updateCoefficients() noexcept
{
    core.noteCoefficients();
    const auto& row = core.row();
    const auto& own = tuning[static_cast<size_t> (core.applied)];
    const auto rate = static_cast<float> (core.sampleRate);
    const auto z = core.smoothing.size;
    const auto decaySeconds = effectiveDecayTime (z);

    // Half a tank half in seconds, independent of the sample rate: the decay gain is
    // applied twice on every pass through a half.
    const auto lengthRatio = ReverbCharDetail::lengthScale (row, z) / ReverbCharDetail::lengthScale (row, referenceSize);
    const auto halfPassSeconds = 0.5f * static_cast<float> (PlateTank::halfLength / PlateTank::referenceRate)
                                 * PlateTank::tankScale[static_cast<size_t> (core.applied)] * lengthRatio;
    // A gain of 10^(−3 t / T) over time t gives −60 dB after T seconds. Example: halfPassSeconds
    // 0.05 and decaySeconds 2 give 10^(−0.075) ≈ 0.841, applied at each of the two points in a
    // half.
    decay = std::pow (10.0f, -3.0f * halfPassSeconds / decaySeconds);

    const auto dampingCutoff = core.dampingHz * row.dampingScale;
    leftHalf.damping.setCutoff (tankDampingScale * dampingCutoff, rate);
    rightHalf.damping.setCutoff (tankDampingScale * dampingCutoff, rate);
    // The bandwidth cutoff is capped at 0.45 of the rate so that it stays below Nyquist at low
    // rates.
    bandwidth.setCutoff (std::min (bandwidthHz, 0.45f * rate), rate);
    core.setFilters (dampingCutoff);

    // Longer decays hold more energy; keep the tail's level steady across the size range.
    core.smoothing.gainTarget = own.tailGain * own.outputTrim * std::sqrt (effectiveDecayTime (referenceSize) / decaySeconds);
    earlyGain = row.makeUpGain * row.earlyReflectionGain * own.outputTrim;
}

void NadrelReverb::reset() noexcept
{
    preDelay.clear();
    bandwidth.reset();
    for (auto& d : diffusers)
        d.clear();
    leftHalf.clear();
    rightHalf.clear();
    leftFeedback = 0.0f;
    rightFeedback = 0.0f;
    phasor.setPhase (0.0);

    core.reset();
    updateRateAndSizeClass();
    updateCoefficients();
    core.smoothing.jumpGain();
}

bool NadrelReverb::settle() noexcept
{
    bool settled = core.settle();
    settled = preDelay.settle() && settled;
    settled = bandwidth.settle() && settled;
    for (auto& d : diffusers)
        settled = d.settle() && settled;
    settled = leftHalf.settle() && settled;
    settled = rightHalf.settle() && settled;
    settled = settleTiny (leftFeedback) && settled;
    return settleTiny (rightFeedback) && settled;
}

// Steps the size glide, the phasor and the gain glide once per sample without touching any line.
// The lines stay as they were while the glides and modulation move on with time.
void NadrelReverb::advanceSilently (int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        core.smoothing.nextSize();
        phasor.advance();
        core.smoothing.nextGain();
    }
}

const RingBuffer& NadrelReverb::line (PlateTank::Line which) const noexcept
{
    switch (which)
    {
        case PlateTank::Line::leftDelay1: return leftHalf.delay1;
        case PlateTank::Line::leftAllpass2: return leftHalf.allpass2;
        case PlateTank::Line::leftDelay2: return leftHalf.delay2;
        case PlateTank::Line::rightDelay1: return rightHalf.delay1;
        case PlateTank::Line::rightAllpass2: return rightHalf.allpass2;
        // rightDelay2 breaks out to the return below, so every path returns, even for a value
        // outside the listed cases.
        case PlateTank::Line::rightDelay2: break;
    }
    return rightHalf.delay2;
}

template <size_t N>
float NadrelReverb::tapSum (const std::array<PlateTank::Tap, N>& taps, const std::array<int, N>& positions) const noexcept
{
    float sum = 0.0f;
    // Each tap reads its line a fixed distance back and adds the value with the tap's sign.
    for (size_t k = 0; k < N; ++k)
        sum += taps[k].sign * line (taps[k].line).at (positions[k]);
    return sum;
}

void NadrelReverb::process (float* left, float* right, int numSamples) noexcept
{
    core.processInChunks (left, right, numSamples, [this] (float* l, float* r, int n) {
        // Chunks shorter than fewSamples take the plain per-sample path. Longer ones go piece by
        // piece through processChunk.
        if (n < fewSamples)
            processFew (l, r, n);
        else
            processChunk (l, r, n);
    });
}

template <size_t N>
[[gnu::always_inline]] inline void NadrelReverb::tapStretch (const std::array<PlateTank::Tap, N>& taps, const std::array<int, N>& positions,
                                                             float* sums, int n) const noexcept
{
    // The same sum as tapSum, taken over the n most recent samples of each line with one pass per
    // tap.
    std::fill (sums, sums + n, 0.0f);
    for (size_t k = 0; k < N; ++k)
        line (taps[k].line).addRecent (sums, n, positions[k], taps[k].sign);
}

// One sample of the tank as the plate is drawn: each half hears the other's previous output
// (the figure of eight); then the output taps.
[[gnu::always_inline]] inline void NadrelReverb::tankSample (float x, float excursion, float& tapLeft, float& tapRight) noexcept
{
    phasor.advance();
    // Both halves read the other's feedback from the previous sample before either feedback value
    // is updated, so a new output reaches the other half only on the next sample.
    const auto newLeft = leftHalf.process (x + decay * rightFeedback, geometry.left, excursion * phasor.sine, decay);
    const auto newRight = rightHalf.process (x + decay * leftFeedback, geometry.right, excursion * phasor.cosine, decay);
    leftFeedback = flushTiny (newLeft);
    rightFeedback = flushTiny (newRight);
    tapLeft = tapSum (PlateTank::leftTaps, geometry.leftTaps);
    tapRight = tapSum (PlateTank::rightTaps, geometry.rightTaps);
}

// OnePole::lowpass of both halves' damping over n samples in place, the two filters side by
// side in one register where the compiler offers them (the same arithmetic, the same bits).
[[gnu::always_inline]] inline void NadrelReverb::dampPair (float* left, float* right, int n) noexcept
{
#if NADREL_HAS_LANES
    using SimdLanes::Lanes;
    // Two filters' states and coefficients sit in lanes 0 and 1, and lanes 2 and 3 carry zeros.
    // The states are written back after the loop so that later per-sample calls continue from
    // them.
    const Lanes g { leftHalf.damping.g, rightHalf.damping.g, 0.0f, 0.0f };
    Lanes s { leftHalf.damping.s, rightHalf.damping.s, 0.0f, 0.0f };
    for (int i = 0; i < n; ++i)
    {
        const Lanes x { left[i], right[i], 0.0f, 0.0f };
        const auto v = (x - s) * g;
        const auto y = s + v;
        s = flushTinyLanes (y + v);
        left[i] = y[0];
        right[i] = y[1];
    }
    leftHalf.damping.s = s[0];
    rightHalf.damping.s = s[1];
#else
    for (int i = 0; i < n; ++i)
    {
        left[i] = leftHalf.damping.lowpass (left[i]);
        right[i] = rightHalf.damping.lowpass (right[i]);
    }
#endif
}

// The same for n samples at an unchanging geometry, stage by stage: the delays are longer than
// the stretch, so what each half hears from the other (delay 2's output) and what its damping
// hears (delay 1's output) are already written before it. While the modulated allpasses too are
// longer than the stretch at their shortest swing, their reads come from samples written before
// it and only the phasor and the damping run sample by sample; otherwise the modulated allpasses
// run sample by sample beside the damping, in one loop, so that their chains of dependent steps
// overlap.
[[gnu::always_inline]] inline void NadrelReverb::tankStretch (const float* x, float excursion, float* tapLeft, float* tapRight, int n) noexcept
{
    std::array<float, piece> leftOut, rightOut, leftIn, rightIn, leftDamped, rightDamped;
    // Both delays' outputs for the whole stretch are read before anything is written. This is
    // valid because processChunk keeps the stretch shorter than each delay's whole length, so
    // every sample read was written before the stretch began.
    leftHalf.delay2.cubicAhead (leftOut.data(), n, geometry.left.delay2);
    rightHalf.delay2.cubicAhead (rightOut.data(), n, geometry.right.delay2);
    leftHalf.delay1.cubicAhead (leftDamped.data(), n, geometry.left.delay1);
    rightHalf.delay1.cubicAhead (rightDamped.data(), n, geometry.right.delay1);

    // |sine| stays within a hair of 1 (the phasor renormalises every step).
    const auto shortestSwing = std::min (geometry.left.modulatedAllpass, geometry.right.modulatedAllpass) - 1.01f * std::abs (excursion);
    if (shortestSwing >= static_cast<float> (n + 1))
    {
        std::array<float, piece> leftLength, rightLength, leftRead, rightRead;
        for (int i = 0; i < n; ++i)
        {
            const auto j = static_cast<size_t> (i);
            phasor.advance();
            leftLength[j] = phasor.sine;
            rightLength[j] = phasor.cosine;
        }
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            leftLength[j] = std::max (2.0f, geometry.left.modulatedAllpass + excursion * leftLength[j]);
            rightLength[j] = std::max (2.0f, geometry.right.modulatedAllpass + excursion * rightLength[j]);
        }
        // The first input uses the feedback kept from before the stretch. Each later input uses
        // the other half's delay-2 output one sample earlier, already read ahead, which is what
        // tankSample would have held as feedback.
        leftIn[0] = x[0] + decay * rightFeedback;
        rightIn[0] = x[0] + decay * leftFeedback;
        for (size_t j = 1; j < static_cast<size_t> (n); ++j)
        {
            leftIn[j] = x[j] + decay * flushTiny (rightOut[j - 1]);
            rightIn[j] = x[j] + decay * flushTiny (leftOut[j - 1]);
        }
        const auto last = static_cast<size_t> (n - 1);
        // The last delay-2 outputs of the stretch become the feedback for whatever runs next.
        leftFeedback = flushTiny (leftOut[last]);
        rightFeedback = flushTiny (rightOut[last]);
        // All modulated reads are taken first and the allpass then writes. This is valid because
        // every read lies further back than the stretch.
        leftHalf.modulatedAllpass.cubicAhead (leftRead.data(), leftLength.data(), n);
        rightHalf.modulatedAllpass.cubicAhead (rightRead.data(), rightLength.data(), n);
        leftHalf.modulatedAllpass.allpassWithReads (leftIn.data(), leftRead.data(), n, modulatedAllpassCoefficient);
        rightHalf.modulatedAllpass.allpassWithReads (rightIn.data(), rightRead.data(), n, modulatedAllpassCoefficient);
        // Damping runs over delay 1's read-ahead outputs and the decay gain follows, the same
        // order as in TankHalf::process.
        dampPair (leftDamped.data(), rightDamped.data(), n);
        for (size_t j = 0; j < static_cast<size_t> (n); ++j)
        {
            leftDamped[j] = flushTiny (leftDamped[j]) * decay;
            rightDamped[j] = flushTiny (rightDamped[j]) * decay;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const auto j = static_cast<size_t> (i);
            phasor.advance();
            const auto leftLength = std::max (2.0f, geometry.left.modulatedAllpass + excursion * phasor.sine);
            const auto rightLength = std::max (2.0f, geometry.right.modulatedAllpass + excursion * phasor.cosine);
            leftIn[j] = leftHalf.modulatedAllpass.allpassCubic (x[i] + decay * rightFeedback, modulatedAllpassCoefficient, leftLength);
            rightIn[j] = rightHalf.modulatedAllpass.allpassCubic (x[i] + decay * leftFeedback, modulatedAllpassCoefficient, rightLength);
            // Here the next sample's feedback is this sample's read-ahead delay-2 output, taken
            // after both allpasses have used the previous one.
            leftFeedback = flushTiny (leftOut[j]);
            rightFeedback = flushTiny (rightOut[j]);
            leftDamped[j] = flushTiny (leftHalf.damping.lowpass (leftDamped[j])) * decay;
            rightDamped[j] = flushTiny (rightHalf.damping.lowpass (rightDamped[j])) * decay;
        }
    }
    // The writes follow every read. Delay 1 takes the modulated allpass outputs, allpass 2 runs in
    // place over the damped stretch, and delay 2 takes the result, the same chain
    // TankHalf::process runs per sample.
    for (auto* half : { &leftHalf, &rightHalf })
    {
        const auto isLeft = half == &leftHalf;
        auto* damped = isLeft ? leftDamped.data() : rightDamped.data();
        half->delay1.push (isLeft ? leftIn.data() : rightIn.data(), n);
        half->allpass2.allpass (damped, n, allpass2Coefficient, isLeft ? geometry.left.allpass2 : geometry.right.allpass2);
        half->delay2.push (damped, n);
    }
    // The taps are read after the writes, so the n most recent samples include the stretch's own.
    tapStretch (PlateTank::leftTaps, geometry.leftTaps, tapLeft, n);
    tapStretch (PlateTank::rightTaps, geometry.rightTaps, tapRight, n);
}

// The steps of processChunk one sample at a time: for so few samples the tank runs sample by
// sample there too, and the pieces' arrays and the diffusers' stretches cost more than they save.
NADREL_WIDE_BUILD void NadrelReverb::processFew (float* left, float* right, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // The tank's input is the average of the two input channels, delayed and then
        // band-limited.
        preDelay.push (0.5f * (core.input.left (i) + core.input.right (i)));
        auto x = flushTiny (bandwidth.lowpass (preDelay.at (fixed.preDelaySamples)));
        // The size glide advances once per sample here. updateGeometry skips its work while the
        // factor does not move.
        updateGeometry (tankLengthFactor (core.smoothing.nextSize()));
        const auto earlyLeft = core.early.left (i) * earlyGain;
        const auto earlyRight = core.early.right (i) * earlyGain;
        const auto tailGain = core.smoothing.nextGain() * tapGain;
        for (size_t k = 0; k < diffusers.size(); ++k)
            x = diffusers[k].allpass (x, diffuserCoefficient[k], diffuserLength[k]);
        float tapLeft = 0.0f, tapRight = 0.0f;
        tankSample (x, fixed.excursion, tapLeft, tapRight);
        ReverbEngineCore::write (left, right, i, earlyLeft + tapLeft * tailGain, earlyRight + tapRight * tailGain);
    }
}

NADREL_WIDE_BUILD void NadrelReverb::processChunk (float* left, float* right, int n) noexcept
{
    const auto preDelaySamples = fixed.preDelaySamples;
    const auto excursion = fixed.excursion;

    // A piece at a time: the tank's input first (the pre-delay, the bandwidth filter, then each
    // diffuser over the whole piece), then the tank in stretches over which the size holds
    // still (sample by sample while it glides), then the output.
    for (int begin = 0; begin < n; begin += piece)
    {
        // count never exceeds piece, the length of every local array below.
        const auto count = std::min (piece, n - begin);
        // The pre-delay over the whole piece, the bandwidth filter, the early reflections'
        // filters and the glides.
        std::array<float, piece> diffused, lengthFactor, tapLeft, tapRight, earlyLeft, earlyRight, tailGain;
        for (int j = 0; j < count; ++j)
            diffused[static_cast<size_t> (j)] = 0.5f * (core.input.left (begin + j) + core.input.right (begin + j));
        // The whole piece is pushed first, and its delayed values are then read back into the same
        // array, replacing the undelayed mix.
        preDelay.push (diffused.data(), count);
        preDelay.recent (diffused.data(), count, preDelaySamples);
        for (int j = 0; j < count; ++j)
            diffused[static_cast<size_t> (j)] = flushTiny (bandwidth.lowpass (diffused[static_cast<size_t> (j)]));
        core.early.lowpassed (begin, count, earlyGain, earlyLeft.data(), earlyRight.data());
        // The glides, unless they rest (then every sample's step would give the same value).
        const auto sizeRests = core.smoothing.sizeAtRest();
        // At rest nextSize is not called, because its value would not change. Every sample gets
        // the current size's factor.
        if (sizeRests)
            std::fill (lengthFactor.begin(), lengthFactor.begin() + count, tankLengthFactor (core.smoothing.size));
        else
            for (int j = 0; j < count; ++j)
                lengthFactor[static_cast<size_t> (j)] = tankLengthFactor (core.smoothing.nextSize());
        if (core.smoothing.gainAtRest())
            std::fill (tailGain.begin(), tailGain.begin() + count, core.smoothing.gain * tapGain);
        else
            for (int j = 0; j < count; ++j)
                tailGain[static_cast<size_t> (j)] = core.smoothing.nextGain() * tapGain;
        for (size_t k = 0; k < diffusers.size(); ++k)
            diffusers[k].allpass (diffused.data(), count, diffuserCoefficient[k], diffuserLength[k]);

        for (int j = 0; j < count;)
        {
            updateGeometry (lengthFactor[static_cast<size_t> (j)]);
            // At rest the stretch starts as the whole remaining piece. While the size glides it
            // starts at 1 and grows over the following samples whose factor equals the geometry
            // just set.
            int stretch = sizeRests ? count - j : 1;
            while (j + stretch < count && lengthFactor[static_cast<size_t> (j + stretch)] == geometry.lengthFactor)
                ++stretch;
            // The cap keeps the stretch shorter than every delay-1 and delay-2 length, which
            // tankStretch needs in order to read their outputs ahead. Example: whole lengths of
            // 300 cap a stretch at 299.
            stretch = std::min ({ stretch, geometry.left.delay1.whole - 1, geometry.left.delay2.whole - 1, geometry.right.delay1.whole - 1,
                                  geometry.right.delay2.whole - 1 });
            const auto at = static_cast<size_t> (j);
            // Stretches under 4 samples, or a tankPath other than stretches, run the tank one
            // sample at a time.
            if (stretch >= 4 && tankPath == TankPath::stretches)
            {
                tankStretch (diffused.data() + at, excursion, tapLeft.data() + at, tapRight.data() + at, stretch);
                j += stretch;
            }
            else
            {
                tankSample (diffused[at], excursion, tapLeft[at], tapRight[at]);
                ++j;
            }
        }

        for (int j = 0; j < count; ++j)
        {
            const auto at = static_cast<size_t> (j);
            // Each output sample is the early reflection plus the tank's tap scaled by that
            // sample's tail gain.
            ReverbEngineCore::write (left, right, begin + j, earlyLeft[at] + tapLeft[at] * tailGain[at],
                                     earlyRight[at] + tapRight[at] * tailGain[at]);
        }
    }
}
