#include "engine/Detector.h"

#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"

#include <algorithm>
#include <cmath>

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
    for (int i = 0; i < n; ++i)
    {
        const auto band = highEdge[1].lowpass (highEdge[0].lowpass (lowEdge[1].highpass (lowEdge[0].highpass (sidechain[i]))));
        levels[static_cast<size_t> (i)] = envelope.process (std::abs (band));
    }

    LevelMath::convertAll (levels.data(), levels.data(), n, 1.0f, [] (auto e) { return LevelMath::gainToDb (e, floorDb); });

    // Into arrays of its own first: the compiler then knows the outputs are none of the
    // detector's states, and keeps those in registers.
    std::array<float, piece> amounts, distances;
    for (size_t i = 0; i < static_cast<size_t> (n); ++i)
    {
        level = levels[i];
        subBlockMaximum = juce::jmax (subBlockMaximum, level);

        if (level > trackerGateDb)
            tracker += (level - tracker) * trackerCoefficient;

        threshold = thresholdFor (tracker);
        const auto raw = juce::jlimit (0.0f, 1.0f, (level - threshold) / amountRangeDb);
        amounts[i] = ballistics.process (raw);
        distances[i] = depthSmoother.getNextValue() * amounts[i];
    }
    std::copy (amounts.begin(), amounts.begin() + n, smoothed);
    std::copy (distances.begin(), distances.begin() + n, distance);
}

void Detector::processPieceBaseline (const float* sidechain, float* smoothed, float* distance, int n) noexcept
{
    if (n == 1)
        processPiece<1> (sidechain, smoothed, distance, n);
    else
        processPiece<0> (sidechain, smoothed, distance, n);
}

NADREL_WIDE_TARGET void Detector::processPieceWide (const float* sidechain, float* smoothed, float* distance, int n) noexcept
{
    if (n == 1)
        processPiece<1> (sidechain, smoothed, distance, n);
    else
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
