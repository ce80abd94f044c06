#include "engine/Detector.h"

#include "dsp/FlushTiny.h"
#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
// A fast envelope on the focus band: it catches consonants, and its 30 ms fall bridges
// the gaps inside a word.
constexpr float envelopeRiseSeconds = 0.0005f;
constexpr float envelopeFallSeconds = 0.030f;

// The automatic threshold sits 10 dB under the sidechain's two-second average. Pauses and
// breaths (below -50 dB) must not drag it down, so the tracker holds there.
constexpr double trackerSeconds = 2.0;
constexpr float trackerGateDb = -50.0f;
constexpr float autoThresholdOffsetDb = 10.0f;
constexpr float highestAutoThresholdDb = -6.0f;
constexpr float lowestAutoThresholdDb = -60.0f;

// The amount rises from 0 at the threshold to 1 at 12 dB above it.
constexpr float amountRangeDb = 12.0f;

constexpr float shortestBallisticsMs = 0.01f;
constexpr double depthRampSeconds = 0.030;

// The focus band's envelope over n samples: two high-pass stages, two low-pass stages, then the
// envelope of the band's magnitude. The four stages run side by side in the lanes of one
// register, each a sample behind the one before it (lane k takes sample j - k at step j), so
// that a step is one chain of arithmetic instead of four; each lane takes the same steps as
// its filter alone. The first and last three steps find some lanes outside the samples: those
// lanes keep their states.
[[gnu::always_inline]] inline void followFocusBand (std::array<OnePole, 2>& lowEdge, std::array<OnePole, 2>& highEdge,
                                                    EnvelopeFollower& envelope, const float* sidechain, float* levels, int n) noexcept
{
    using SimdLanes::Lanes;
    using SimdLanes::LaneInts;
    using SimdLanes::select;
    const Lanes g { lowEdge[0].g, lowEdge[1].g, highEdge[0].g, highEdge[1].g };
    Lanes s { lowEdge[0].s, lowEdge[1].s, highEdge[0].s, highEdge[1].s };
    const LaneInts lag { 0, 1, 2, 3 };
    constexpr int stages = 4;

    Lanes out {};
    auto env = envelope.envelope;
    const auto rise = envelope.rise, fall = envelope.fall;

    auto step = [&] (int j, auto masked) {
        const auto in = __builtin_shufflevector (out, SimdLanes::broadcast (j < n ? sidechain[j] : 0.0f), 4, 0, 1, 2);
        const auto v = (in - s) * g;
        const auto y = s + v;
        const auto next = flushTinyLanes (y + v);
        if constexpr (decltype (masked)::value)
        {
            const auto sample = j - lag;
            s = select ((sample >= 0) & (sample < n), next, s);
        }
        else
        {
            s = next;
        }
        out = __builtin_shufflevector (in - y, y, 0, 1, 6, 7); // high-pass in lanes 0 and 1, low-pass in 2 and 3
        if (j >= stages - 1)
        {
            env = EnvelopeFollower::follow (std::abs (out[stages - 1]), env, rise, fall);
            levels[j - (stages - 1)] = env;
        }
    };
    const auto ends = std::integral_constant<bool, true> {};
    const auto middle = std::integral_constant<bool, false> {};
    int j = 0;
    for (; j < stages - 1; ++j)
        step (j, ends);
    for (; j < n; ++j)
        step (j, middle);
    for (; j < n + stages - 1; ++j)
        step (j, ends);

    lowEdge[0].s = s[0];
    lowEdge[1].s = s[1];
    highEdge[0].s = s[2];
    highEdge[1].s = s[3];
    envelope.envelope = env;
}
} // namespace

void Detector::prepare (double sampleRate) noexcept
{
    fs = static_cast<float> (sampleRate);
    envelope.setTimes (envelopeRiseSeconds, envelopeFallSeconds, fs);
    // 1 - exp(-x) computed without cancellation: the coefficient is about 1e-5.
    trackerCoefficient = static_cast<float> (-std::expm1 (-1.0 / (trackerSeconds * sampleRate)));
    depthSmoother.reset (sampleRate, depthRampSeconds);
    tuned = false; // the rate may have changed
    setSettings (Settings {});
}

void Detector::reset (float thresholdDb) noexcept
{
    for (auto& stage : lowEdge)
        stage.reset();
    for (auto& stage : highEdge)
        stage.reset();
    envelope.reset();
    ballistics.reset();

    // The automatic threshold starts where the manual one stands.
    tracker = thresholdDb < lowestAutoThresholdDb ? trackerGateDb
                                                  : juce::jmin (thresholdDb, highestAutoThresholdDb) + autoThresholdOffsetDb;
    manualThreshold = thresholdDb;
    level = floorDb;
    threshold = thresholdFor (tracker);
    subBlockMaximum = floorDb;
}

void Detector::setSettings (const Settings& settings) noexcept
{
    if (tuned && settings == tunedFor)
        return;
    tuned = true;
    tunedFor = settings;

    const auto low = juce::jmin (settings.focusLowHz, settings.focusHighHz);
    const auto high = juce::jmax (settings.focusLowHz, settings.focusHighHz);
    for (auto& stage : lowEdge)
        stage.setCutoff (low, fs);
    for (auto& stage : highEdge)
        stage.setCutoff (high, fs);

    auto ballisticsCoefficient = [this] (float ms) {
        return EnvelopeFollower::timeCoefficient (juce::jmax (ms, shortestBallisticsMs) * 0.001f, fs);
    };
    ballistics.rise = ballisticsCoefficient (settings.attackMs);
    ballistics.fall = ballisticsCoefficient (settings.releaseMs);
}

void Detector::beginSubBlock (float manualThresholdDb, bool automaticThreshold) noexcept
{
    manualThreshold = manualThresholdDb;
    automatic = automaticThreshold;
    subBlockMaximum = floorDb;
}

float Detector::thresholdFor (float trackerDb) const noexcept
{
    if (! automatic)
        return manualThreshold;
    const auto followed = trackerDb - autoThresholdOffsetDb;
    return followed < lowestAutoThresholdDb ? lowestAutoThresholdDb : juce::jmin (followed, highestAutoThresholdDb);
}

float Detector::autoThresholdDb() const noexcept
{
    return tracker - autoThresholdOffsetDb;
}

void Detector::process (const float* sidechain, float* smoothed, float* distance, int n) noexcept
{
    if (n <= piece) // one piece (every call of a small host buffer): straight to its build
        return WideBuild::enabled() ? processPieceWide (sidechain, smoothed, distance, n) : processPieceBaseline (sidechain, smoothed, distance, n);
    processPieces (sidechain, smoothed, distance, n);
}

void Detector::processPieces (const float* sidechain, float* smoothed, float* distance, int n) noexcept
{
    for (int done = 0; done < n; done += piece)
    {
        const auto count = juce::jmin (piece, n - done);
        if (WideBuild::enabled())
            processPieceWide (sidechain + done, smoothed + done, distance + done, count);
        else
            processPieceBaseline (sidechain + done, smoothed + done, distance + done, count);
    }
}

template <int fixedLength>
[[gnu::always_inline]] inline void Detector::processPiece (const float* sidechain, float* smoothed, float* distance, int variableLength) noexcept
{
    const auto n = fixedLength > 0 ? fixedLength : variableLength;
    std::array<float, piece> levels;
    if (fixedLength == 0 && n >= 8)
    {
        followFocusBand (lowEdge, highEdge, envelope, sidechain, levels.data(), n);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const auto band = highEdge[1].lowpass (highEdge[0].lowpass (lowEdge[1].highpass (lowEdge[0].highpass (sidechain[i]))));
            levels[static_cast<size_t> (i)] = envelope.process (std::abs (band));
        }
    }

    LevelMath::convertAll (levels.data(), levels.data(), n, 1.0f, [] (auto e) { return LevelMath::gainToDb (e, floorDb); });

    // What the levels make of the tracker and the threshold, sample after sample; then each
    // sample's raw amount (several at a time), the ballistics (sample after sample) and the
    // depth. Into arrays of their own first: the compiler then knows the outputs are none of
    // the detector's states, and keeps those in registers.
    std::array<float, piece> thresholds, amounts, distances;
    auto followed = tracker;
    auto maximum = subBlockMaximum;
    for (size_t i = 0; i < static_cast<size_t> (n); ++i)
    {
        const auto l = levels[i];
        maximum = juce::jmax (maximum, l);
        if (l > trackerGateDb)
            followed += (l - followed) * trackerCoefficient;
        thresholds[i] = thresholdFor (followed);
    }
    tracker = followed;
    subBlockMaximum = maximum;
    if (n > 0)
    {
        level = levels[static_cast<size_t> (n - 1)];
        threshold = thresholds[static_cast<size_t> (n - 1)];
    }

    for (size_t i = 0; i < static_cast<size_t> (n); ++i)
        amounts[i] = juce::jlimit (0.0f, 1.0f, (levels[i] - thresholds[i]) / amountRangeDb);

    auto amount = ballistics.envelope;
    for (size_t i = 0; i < static_cast<size_t> (n); ++i)
        amounts[i] = amount = EnvelopeFollower::follow (amounts[i], amount, ballistics.rise, ballistics.fall);
    ballistics.envelope = amount;

    if (depthSmoother.isSmoothing())
    {
        for (size_t i = 0; i < static_cast<size_t> (n); ++i)
            distances[i] = depthSmoother.getNextValue() * amounts[i];
    }
    else
    {
        const auto depth = depthSmoother.getTargetValue();
        for (size_t i = 0; i < static_cast<size_t> (n); ++i)
            distances[i] = depth * amounts[i];
    }
    std::copy (amounts.begin(), amounts.begin() + n, smoothed);
    std::copy (distances.begin(), distances.begin() + n, distance);
}

void Detector::processPieceBaseline (const float* sidechain, float* smoothed, float* distance, int n) noexcept
{
    if (n == 1)
        processPiece<1> (sidechain, smoothed, distance, n);
    else
        processLongPieceBaseline (sidechain, smoothed, distance, n);
}

NADREL_WIDE_TARGET void Detector::processPieceWide (const float* sidechain, float* smoothed, float* distance, int n) noexcept
{
    if (n == 1)
        processPiece<1> (sidechain, smoothed, distance, n);
    else
        processLongPieceWide (sidechain, smoothed, distance, n);
}

[[gnu::noinline]] void Detector::processLongPieceBaseline (const float* sidechain, float* smoothed, float* distance, int n) noexcept
{
    processPiece<0> (sidechain, smoothed, distance, n);
}

NADREL_WIDE_TARGET [[gnu::noinline]] void Detector::processLongPieceWide (const float* sidechain, float* smoothed, float* distance, int n) noexcept
{
    processPiece<0> (sidechain, smoothed, distance, n);
}

bool Detector::settle() noexcept
{
    bool settled = ! depthSmoother.isSmoothing();
    for (auto* stage : { &lowEdge[0], &lowEdge[1], &highEdge[0], &highEdge[1] })
        settled = stage->settle() && settled;
    settled = envelope.settle() && settled;
    return ballistics.settle() && settled;
}

void Detector::rest (int n) noexcept
{
    if (n <= 0)
        return;
    // A level of 0 is the floor, which never moves the tracker (it holds below -50 dB).
    level = floorDb;
    subBlockMaximum = juce::jmax (subBlockMaximum, level);
    threshold = thresholdFor (tracker);
}
