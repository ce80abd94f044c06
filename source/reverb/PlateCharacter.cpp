/*
 * Runs a stereo plate reverb: each channel is high-passed, the two are averaged to mono,
 * pre-delayed, band-limited and sent through four allpass diffusers into a figure-of-eight tank of
 * two halves. Each half has a modulated allpass, a first delay, a damping low-pass with the decay
 * gain, a second allpass and a second delay, and each feeds the other's previous output. The
 * outputs are signed sums of taps on the tank lines. prepare sizes the buffers, and
 * updateCoefficients derives every length, gain, cutoff, tap delay and the stretch limit from the
 * rate, the size class, the glides and the variant. process runs sample by sample, or for long
 * enough calls in pieces split into stretches. Both paths step the same phase and state.
 */
#include "reverb/PlateCharacter.h"

#include "dsp/Allpass.h"
#include "dsp/WideBuild.h"
#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

namespace
{
// Scales the tap sums on both processing paths.
constexpr float outputLevel = 0.6f;
// The coefficient of each half's second allpass; the modulated allpass uses the variant's
// tankAllpass, negated.
constexpr float secondAllpassCoefficient = 0.5f;
constexpr double twoPi = 2.0 * 3.14159265358979323846;

// Floors before converting, so negative values go toward minus infinity: -0.5 gives -1, not 0.
int floorToInt (double x) noexcept { return static_cast<int> (std::floor (x)); }

// A buffer capacity: the scaled length plus guard samples. For example, reference 1000 at scale
// 1.35 with guard 16 gives 1366.
int ringLength (int referenceLength, double scale, int guard) noexcept
{
    return floorToInt (referenceLength * scale) + guard;
}

// The order matches the diffusers' indices: the first two share one amount, the last two the
// other.
std::array<float, 4> diffusionOf (const PlateCharacter::Tuning& t) noexcept
{
    return { t.diffusionFirstPair, t.diffusionFirstPair, t.diffusionSecondPair, t.diffusionSecondPair };
}
} // namespace

// variant is used as variant - 1 to index tunings and rtMulPlate, so it is clamped: 0 becomes 1
// and 5 becomes 2.
PlateCharacter::PlateCharacter (int variantNumber) : variant (std::clamp (variantNumber, 1, 2))
{
}

void PlateCharacter::TankHalf::prepare (double lengthHeadroom)
{
    // The modulated allpass also needs room for the excursion swing.
    modulatedAllpass.prepare (ringLength (reference.modulatedAllpass, lengthHeadroom, 72));
    delay1.prepare (ringLength (reference.delay1, lengthHeadroom, 16));
    allpass2.prepare (ringLength (reference.allpass2, lengthHeadroom, 16));
    delay2.prepare (ringLength (reference.delay2, lengthHeadroom, 16));
    // New buffers start silent, and the damping filter starts from rest.
    clear();
}

void PlateCharacter::TankHalf::clear() noexcept
{
    modulatedAllpass.clear();
    delay1.clear();
    allpass2.clear();
    delay2.clear();
    damping.reset();
    output = 0.0f;
}

bool PlateCharacter::TankHalf::settle() noexcept
{
    // Each part's settle sits left of && so it always runs and zeroes what is left of it, even
    // when an earlier part has not settled.
    bool settled = damping.settle();
    settled = settleTiny (output) && settled;
    for (auto* line : { &modulatedAllpass, &delay1, &allpass2, &delay2 })
        settled = line->settle() && settled;
    return settled;
}

// m is the tank length factor. The fixed lines are floored at 2 samples. The modulated length
// stays a float because the swing is added to it on every read.
void PlateCharacter::TankHalf::setLengths (float m) noexcept
{
    auto scaled = [m] (int referenceLength) { return RingBuffer::SplitDelay::of (std::max (2.0f, static_cast<float> (referenceLength) * m)); };
    modulatedLength = static_cast<float> (reference.modulatedAllpass) * m;
    delay1Length = scaled (reference.delay1);
    allpass2Length = scaled (reference.allpass2);
    delay2Length = scaled (reference.delay2);
}

float PlateCharacter::TankHalf::process (float input, float modulation, float allpassCoefficient, float decayGain) noexcept
{
    // The swing moves the read point around the base length, and it never comes closer than 2
    // samples.
    const auto swung = modulatedAllpass.cubic (std::max (2.0f, modulatedLength + modulation));
    const auto diffused = Allpass::step (modulatedAllpass, input, swung, -allpassCoefficient);

    // delay1 is read before it is pushed, so the read sees only earlier samples. delay2 below
    // works the same way.
    const auto delayed = delay1.cubic (delay1Length);
    delay1.push (diffused);

    // The decay gain is applied here once. The caller applies it again to the cross-feed, which is
    // why each application uses half the pass time.
    const auto damped = decayGain * damping.lowpass (delayed);
    const auto smeared = Allpass::step (allpass2, damped, allpass2.cubic (allpass2Length), secondAllpassCoefficient);

    // This output becomes the half's output, which the other half hears on the next sample.
    const auto out = delay2.cubic (delay2Length);
    delay2.push (smeared);
    return out;
}

// Maps a line id to this half's buffer whatever its side; the caller picks the half. Any id not
// listed maps to delay1.
const RingBuffer& PlateCharacter::TankHalf::line (PlateTank::Line which) const noexcept
{
    switch (which)
    {
        case PlateTank::Line::leftAllpass2:
        case PlateTank::Line::rightAllpass2:
            return allpass2;
        case PlateTank::Line::leftDelay2:
        case PlateTank::Line::rightDelay2:
            return delay2;
        case PlateTank::Line::leftDelay1:
        case PlateTank::Line::rightDelay1:
        default:
            return delay1;
    }
}

void PlateCharacter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // For example, a ratio of 2 gives a headroom of 2 * 0.9 * 1.5 + 0.01 = 2.71.
    const auto ratio = sampleRate / PlateTank::referenceRate;

    // Tank lines hold the Hall scale (0.9) with 50 % to spare for the largest size.
    const auto headroom = ratio * 0.9 * 1.5 + 0.01;
    left.prepare (headroom);
    right.prepare (headroom);

    for (size_t k = 0; k < diffusers.size(); ++k)
        diffusers[k].prepare (ringLength (PlateTank::inputDiffusers[k], ratio, 16));
    // 20 ms plus a guard. The pre-delay length set in updateCoefficients has to fit inside this.
    preDelay.prepare (floorToInt (0.02 * sampleRate) + 16);

    for (auto& f : lowCut)
        f.reset();
    bandwidth.reset();
    phase = 0.0;
    // Runs after sampleRate is stored, because every length and cutoff depends on it.
    updateCoefficients();
}

void PlateCharacter::setParameters (int newSizeClass, float size01, float dampingHz)
{
    sizeClass = newSizeClass;
    // The new size class only takes effect when the coefficients are recomputed: here when
    // setTargets returns true, otherwise at reset or when a glide moves.
    if (glides.setTargets (size01, dampingHz))
        updateCoefficients();
}

void PlateCharacter::reset()
{
    left.clear();
    right.clear();
    for (auto& d : diffusers)
        d.clear();
    preDelay.clear();
    for (auto& f : lowCut)
        f.reset();
    bandwidth.reset();
    // The modulation restarts from phase 0 after a reset.
    phase = 0.0;

    // The glides jump to their targets, so the cleared tank starts at the final size and damping.
    glides.jumpToTargets();
    updateCoefficients();
}

void PlateCharacter::updateCoefficients()
{
    const auto cls = static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass));
    const auto& s = ReverbCharDetail::tuning[cls];
    const auto& t = tunings[static_cast<size_t> (variant - 1)];
    const auto z = glides.size.value();
    const auto fs = static_cast<float> (sampleRate);

    rateFactor = static_cast<float> (sampleRate / PlateTank::referenceRate);
    // Normalised so that size 0.45 gives exactly tankScale[cls] times the rate factor: at the
    // reference rate with z = 0.45, the factor is tankScale[cls].
    tankLengthFactor = rateFactor * PlateTank::tankScale[cls] * ReverbCharDetail::lengthScale (s, z) / ReverbCharDetail::lengthScale (s, 0.45f);

    excursion = rateFactor * t.excursion;
    // Radians per sample. For example, 1 Hz at 48000 Hz gives about 1.309e-4.
    phaseStep = twoPi * static_cast<double> (t.modulationHz) / sampleRate;

    // Capped at 0.45 fs: at fs 22050, a bandwidth of 12000 Hz becomes 9922.5 Hz.
    bandwidth.setCutoff (std::min (0.45f * fs, t.bandwidthHz), fs);
    const auto dampingHz = glides.damping.value() * s.dampingScale * t.dampingMultiplier;
    left.damping.setCutoff (dampingHz, fs);
    right.damping.setCutoff (dampingHz, fs);
    for (auto& f : lowCut)
        f.setCutoff (s.lowCutHz, fs);

    // Half the early delay, at least 1 sample. For example, 20 ms at 48000 Hz gives 480 samples.
    preDelayLength = std::max (1, floorToInt (static_cast<double> (s.earlyDelayMs) * 0.5 / 1000.0 * sampleRate));

    // The decay gain is applied twice per tank half, so each application covers half of it.
    const auto halfPassSeconds = tankLengthFactor * static_cast<float> (PlateTank::halfLength) / fs * 0.5f;
    const auto decayTime = ReverbCharDetail::decayTime (s, z) * ReverbCharDetail::rtMulPlate[cls][static_cast<size_t> (variant - 1)];
    // 10^(-3 t / T) reaches 10^-3 (-60 dB) after T seconds. For example, a half pass of 0.05 s and
    // T = 2 s gives about 0.841.
    decay = std::pow (10.0f, -3.0f * halfPassSeconds / decayTime);

    left.setLengths (tankLengthFactor);
    right.setLengths (tankLengthFactor);

    // The input diffusers follow the sample rate only, not the size or the size class.
    for (size_t k = 0; k < diffuserLengths.size(); ++k)
        diffuserLengths[k] = std::max (1, floorToInt (PlateTank::inputDiffusers[k] * static_cast<double> (rateFactor)));

    for (size_t k = 0; k < leftTapDelays.size(); ++k)
    {
        // The taps scale with the tank length and are floored at 1 sample.
        leftTapDelays[k] = std::max (1, floorToInt (PlateTank::leftTaps[k].position * static_cast<double> (tankLengthFactor)));
        rightTapDelays[k] = std::max (1, floorToInt (PlateTank::rightTaps[k].position * static_cast<double> (tankLengthFactor)));
    }
    // Must come last, because it reads the lengths, the excursion and the tap delays set above.
    tankStretchLimit = longestTankStretch();
}

float PlateCharacter::tapSum (const Taps& taps, const std::array<int, 7>& delays) const noexcept
{
    float sum = 0.0f;
    for (size_t k = 0; k < taps.size(); ++k)
    {
        const auto which = taps[k].line;
        // Relies on the enum order: every id up to leftDelay2 belongs to the left half, the rest
        // to the right.
        const auto& half = which <= PlateTank::Line::leftDelay2 ? left : right;
        sum += taps[k].sign * half.line (which).at (delays[k]);
    }
    return sum;
}

bool PlateCharacter::settle() noexcept
{
    bool settled = left.settle();
    settled = right.settle() && settled;
    for (auto& d : diffusers)
        settled = d.settle() && settled;
    // The same non-short-circuit pattern as in TankHalf::settle.
    settled = preDelay.settle() && settled;
    for (auto& f : lowCut)
        settled = f.settle() && settled;
    return bandwidth.settle() && settled;
}

void PlateCharacter::advanceSilently (int numSamples)
{
    if (numSamples <= 0)
        return;
    // Moves the glides exactly as process would, so the coefficients match afterwards.
    if (glides.advance (numSamples, sampleRate))
        updateCoefficients();
    // Steps and wraps the phase once per sample, like the processing paths, so the phase comes out
    // the same bit for bit as after real processing.
    for (int i = 0; i < numSamples; ++i)
    {
        phase += phaseStep;
        if (phase > twoPi)
            phase -= twoPi;
    }
}

// One sample through the whole plate, the plain reading of it.
[[gnu::always_inline]] inline void PlateCharacter::processSample (float& leftSample, float& rightSample, const Tuning& t,
                                                                  const std::array<float, 4>& diffusion) noexcept
{
    const auto l = lowCut[0].highpass (leftSample);
    const auto r = lowCut[1].highpass (rightSample);

    preDelay.push (0.5f * (l + r));
    // Read after the push; preDelayLength is at least 1.
    auto x = bandwidth.lowpass (preDelay.at (preDelayLength));

    for (size_t k = 0; k < diffusers.size(); ++k)
        x = Allpass::step (diffusers[k], x, diffusers[k].at (diffuserLengths[k]), diffusion[k]);

    phase += phaseStep;
    // A single subtraction is enough, because phaseStep is far below 2π for any audible rate.
    if (phase > twoPi)
        phase -= twoPi;
    // Sine drives the left half and cosine the right, so the two swings stay a quarter cycle
    // apart.
    const auto sine = static_cast<float> (std::sin (phase));
    const auto cosine = static_cast<float> (std::cos (phase));

    // Each half hears the other's previous output: the figure of eight.
    const auto leftOut = left.process (x + decay * right.output, sine * excursion, t.tankAllpass, decay);
    const auto rightOut = right.process (x + decay * left.output, cosine * excursion, t.tankAllpass, decay);
    // Both halves are stored only after both have run, so each one heard the other's
    // previous-sample output.
    left.output = leftOut;
    right.output = rightOut;

    // The taps are read after this sample's pushes, as tapStretch does after a stretch.
    leftSample = outputLevel * tapSum (PlateTank::leftTaps, leftTapDelays);
    rightSample = outputLevel * tapSum (PlateTank::rightTaps, rightTapDelays);
}

// The modulated allpass over a stretch no longer than its shortest swing: every read comes from
// samples written before the stretch, so all of them are taken first.
[[gnu::always_inline]] inline void PlateCharacter::TankHalf::modulatedAllpassStretch (float* io, const float* modulation, int n,
                                                                                     float allpassCoefficient) noexcept
{
    // n is at most piece. Every swung read is taken before allpassWithReads writes.
    std::array<float, piece> lengths, swung;
    for (int i = 0; i < n; ++i)
        lengths[static_cast<size_t> (i)] = std::max (2.0f, modulatedLength + modulation[i]);
    modulatedAllpass.cubicAhead (swung.data(), lengths.data(), n);
    modulatedAllpass.allpassWithReads (io, swung.data(), n, -allpassCoefficient);
}

// The tank over a stretch shorter than all its lines (the modulated one at its shortest swing),
// stage by stage: what each half hears from the other (delay 2's output) and what its damping
// hears (delay 1's output) were written before the stretch. Only the two damping filters run
// sample by sample, in one loop, so that their chains of dependent steps overlap.
[[gnu::always_inline]] inline void PlateCharacter::tankStretch (const float* x, const float* leftSwing, const float* rightSwing,
                                                                float* leftTaps, float* rightTaps, int n, float allpassCoefficient) noexcept
{
    std::array<float, piece> leftOut, rightOut, leftIn, rightIn, leftDamped, rightDamped, leftRead, rightRead;
    left.delay2.cubicAhead (leftOut.data(), n, left.delay2Length);
    right.delay2.cubicAhead (rightOut.data(), n, right.delay2Length);
    // Only the first sample uses the stored output. Each later one hears the other half's delay2
    // read one sample earlier in the stretch, which is the same cross-feed as processSample.
    leftIn[0] = x[0] + decay * right.output;
    rightIn[0] = x[0] + decay * left.output;
    for (int i = 1; i < n; ++i)
    {
        const auto j = static_cast<size_t> (i);
        leftIn[j] = x[i] + decay * rightOut[j - 1];
        rightIn[j] = x[i] + decay * leftOut[j - 1];
    }
    // Kept for the first sample of the next stretch.
    left.output = leftOut[static_cast<size_t> (n - 1)];
    right.output = rightOut[static_cast<size_t> (n - 1)];

    left.modulatedAllpassStretch (leftIn.data(), leftSwing, n, allpassCoefficient);
    right.modulatedAllpassStretch (rightIn.data(), rightSwing, n, allpassCoefficient);

    left.delay1.cubicAhead (leftDamped.data(), n, left.delay1Length);
    right.delay1.cubicAhead (rightDamped.data(), n, right.delay1Length);
    // Decay is applied after the low-pass, as in TankHalf::process.
    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        leftDamped[j] = decay * left.damping.lowpass (leftDamped[j]);
        rightDamped[j] = decay * right.damping.lowpass (rightDamped[j]);
    }
    // leftIn now holds the modulated allpass output, so delay1 receives the same signal as in the
    // per-sample path.
    left.delay1.push (leftIn.data(), n);
    right.delay1.push (rightIn.data(), n);

    left.allpass2.cubicAhead (leftRead.data(), n, left.allpass2Length);
    right.allpass2.cubicAhead (rightRead.data(), n, right.allpass2Length);
    // The second allpass works in place, and its output is what delay2 stores.
    left.allpass2.allpassWithReads (leftDamped.data(), leftRead.data(), n, secondAllpassCoefficient);
    right.allpass2.allpassWithReads (rightDamped.data(), rightRead.data(), n, secondAllpassCoefficient);
    left.delay2.push (leftDamped.data(), n);
    right.delay2.push (rightDamped.data(), n);

    // The taps are taken after every push, matching the taps read after each sample.
    tapStretch (PlateTank::leftTaps, leftTapDelays, leftTaps, n);
    tapStretch (PlateTank::rightTaps, rightTapDelays, rightTaps, n);
}

// The output taps after each of the stretch's n samples.
[[gnu::always_inline]] inline void PlateCharacter::tapStretch (const Taps& taps, const std::array<int, 7>& delays, float* sums, int n) const noexcept
{
    // Zeroes the sums, then each tap adds its signed run of the n most recent samples.
    std::fill (sums, sums + n, 0.0f);
    for (size_t k = 0; k < taps.size(); ++k)
    {
        const auto which = taps[k].line;
        const auto& half = which <= PlateTank::Line::leftDelay2 ? left : right;
        half.line (which).addRecent (sums, n, delays[k], taps[k].sign);
    }
}

// Up to one piece of samples: the tank's input first (the low-cuts, the pre-delay and the
// bandwidth filter sample by sample, then each diffuser over the whole piece), the modulation,
// then the tank in stretches, then the output.
[[gnu::always_inline]] inline void PlateCharacter::processPiece (float* leftSamples, float* rightSamples, int n, const Tuning& t,
                                                                 const std::array<float, 4>& diffusion) noexcept
{
    std::array<float, piece> x, leftSwing, rightSwing, leftTaps, rightTaps;
    // The low-cuts, the pre-delay and the bandwidth filter run sample by sample because each
    // depends on its own previous state.
    for (int i = 0; i < n; ++i)
    {
        const auto l = lowCut[0].highpass (leftSamples[i]);
        const auto r = lowCut[1].highpass (rightSamples[i]);
        preDelay.push (0.5f * (l + r));
        x[static_cast<size_t> (i)] = bandwidth.lowpass (preDelay.at (preDelayLength));
    }
    for (size_t k = 0; k < diffusers.size(); ++k)
        diffusers[k].allpass (x.data(), n, diffusion[k], diffuserLengths[k]);

    // The same phase arithmetic as processSample, so both paths give the same modulation.
    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        phase += phaseStep;
        if (phase > twoPi)
            phase -= twoPi;
        leftSwing[j] = static_cast<float> (std::sin (phase)) * excursion;
        rightSwing[j] = static_cast<float> (std::cos (phase)) * excursion;
    }

    // For example, with n = 64 and a limit of 20, the stretches are 20, 20, 20 and 4.
    for (int begin = 0; begin < n; begin += tankStretchLimit)
    {
        const auto at = static_cast<size_t> (begin);
        tankStretch (x.data() + at, leftSwing.data() + at, rightSwing.data() + at, leftTaps.data() + at, rightTaps.data() + at,
                     std::min (tankStretchLimit, n - begin), t.tankAllpass);
    }

    for (size_t j = 0; j < static_cast<size_t> (n); ++j)
    {
        leftSamples[j] = outputLevel * leftTaps[j];
        rightSamples[j] = outputLevel * rightTaps[j];
    }
}

int PlateCharacter::longestTankStretch() const noexcept
{
    // Every read of a stretch must come from samples written before it: shorter than each line
    // (the modulated one at its shortest swing), and the output taps must not be overwritten.
    int limit = piece;
    for (const auto* half : { &left, &right })
    {
        // For example, a modulated length of 30.6 with excursion 8 gives 22, which caps the limit
        // at 21.
        const auto shortestSwing = static_cast<int> (std::floor (std::max (2.0f, half->modulatedLength - excursion)));
        limit = std::min ({ limit, shortestSwing - 1, half->delay1Length.whole - 1, half->allpass2Length.whole - 1,
                            half->delay2Length.whole - 1 });
    }
    auto tapRoom = [this, &limit] (const Taps& taps, const std::array<int, 7>& delays) {
        for (size_t k = 0; k < taps.size(); ++k)
        {
            const auto& half = taps[k].line <= PlateTank::Line::leftDelay2 ? left : right;
            // The line's size minus the tap's delay, so that no write in a stretch overwrites a
            // sample a tap still has to read.
            limit = std::min (limit, half.line (taps[k].line).size() - delays[k]);
        }
    };
    tapRoom (PlateTank::leftTaps, leftTapDelays);
    tapRoom (PlateTank::rightTaps, rightTapDelays);
    // At least 1, so the stretch loop in processPiece always advances.
    return std::max (1, limit);
}

// Apart from process(), so that a call of a few samples does not pay for the pieces' room.
NADREL_WIDE_BUILD void PlateCharacter::processInPieces (float* leftSamples, float* rightSamples, int numSamples) noexcept
{
    const auto& t = tunings[static_cast<size_t> (variant - 1)];
    const auto diffusion = diffusionOf (t);
    // Blocks of at most piece samples, because processPiece's scratch arrays hold one piece.
    for (int begin = 0; begin < numSamples; begin += piece)
        processPiece (leftSamples + begin, rightSamples + begin, std::min (piece, numSamples - begin), t, diffusion);
}

NADREL_WIDE_BUILD void PlateCharacter::process (float* leftSamples, float* rightSamples, int numSamples)
{
    if (numSamples <= 0)
        return;

    // The glides advance once per call, so any coefficient change applies to the whole block.
    if (glides.advance (numSamples, sampleRate))
        updateCoefficients();

    // Calls that are too short, or the sample-by-sample path, fall through to processSample.
    if (numSamples >= shortestStretchCall && path == Path::stretches)
    {
        processInPieces (leftSamples, rightSamples, numSamples);
        return;
    }

    const auto& t = tunings[static_cast<size_t> (variant - 1)];
    const auto diffusion = diffusionOf (t);
    for (int i = 0; i < numSamples; ++i)
        processSample (leftSamples[i], rightSamples[i], t, diffusion);
}
