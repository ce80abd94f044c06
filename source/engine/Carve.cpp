#include "engine/Carve.h"

#include <cmath>

namespace
{
constexpr double lowestCentreHz = 120.0;
constexpr double highestCentreHz = 10000.0;
constexpr float analysisDamping = 0.4f; // Q 2.5: narrow enough to tell a voice's formants apart

// The band envelopes catch syllables within 3 ms and bridge short gaps with 80 ms.
constexpr float envelopeRiseSeconds = 0.003f;
constexpr float envelopeFallSeconds = 0.08f;

// Cuts are recomputed every 32 samples; the weights glide with 30 ms between updates so
// a cut never jumps when the strongest band changes.
constexpr int updateInterval = 32;
constexpr float weightGlideSeconds = 0.03f;

constexpr float floorDb = -120.0f;
constexpr float deepestCutDb = -7.5f;
constexpr float weightRangeDb = 18.0f;
constexpr float quietestAnalysedDb = -90.0f;
constexpr float audibleCutDb = -0.01f;

constexpr double amountRampSeconds = 0.030;
} // namespace

void Carve::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    const auto fs = static_cast<float> (sampleRate);

    for (size_t b = 0; b < numBands; ++b)
    {
        const auto position = static_cast<double> (b) / (numBands - 1);
        centres[b] = static_cast<float> (lowestCentreHz * std::pow (highestCentreHz / lowestCentreHz, position));
        warps[b] = StateVariableFilter::warp (centres[b], fs);

        StateVariableFilter bandpass;
        bandpass.setWarpedCoefficients (warps[b], analysisDamping);
        analysis.a1[b] = bandpass.a1;
        analysis.a2[b] = bandpass.a2;
        analysis.a3[b] = bandpass.a3;
    }
    analysis.rise = EnvelopeFollower::timeCoefficient (envelopeRiseSeconds, fs);
    analysis.fall = EnvelopeFollower::timeCoefficient (envelopeFallSeconds, fs);
    weightCoefficient = std::exp (-static_cast<float> (updateInterval) / (weightGlideSeconds * fs));
    amountSmoother.reset (sampleRate, amountRampSeconds);
    reset();
}

void Carve::reset() noexcept
{
    analysis.ic1.fill (0.0f);
    analysis.ic2.fill (0.0f);
    analysis.envelopes.fill (0.0f);
    flattenBells();
    weights.fill (0.0f);
    cuts.fill (0.0f);
    counter = 0;
    active = false;
}

void Carve::flattenBells() noexcept
{
    for (auto& channel : bells)
        for (size_t b = 0; b < numBands; ++b)
        {
            channel[b].setWarpedBell (warps[b], 0.0f);
            channel[b].reset();
        }
}

void Carve::analyse (float sidechain, float smoothedAmount) noexcept
{
    const auto amount = amountSmoother.getNextValue();

    auto& a = analysis;
    for (size_t b = 0; b < numBands; ++b)
    {
        const auto band = analysisDamping * StateVariableFilter::step (sidechain, a.a1[b], a.a2[b], a.a3[b], a.ic1[b], a.ic2[b]);
        a.envelopes[b] = EnvelopeFollower::follow (std::abs (band), a.envelopes[b], a.rise, a.fall);
    }

    if (counter >= updateInterval - 1)
    {
        update (smoothedAmount * amount);
        counter = 0;
    }
    else
    {
        ++counter;
    }
}

void Carve::update (float strength) noexcept
{
    Bands<float> levels {};
    auto strongest = floorDb;
    for (size_t b = 0; b < numBands; ++b)
    {
        levels[b] = juce::Decibels::gainToDecibels (analysis.envelopes[b], floorDb);
        strongest = juce::jmax (strongest, levels[b]);
    }

    const auto depthDb = deepestCutDb * juce::jmin (strength, 1.0f);
    bool cutting = false;
    for (size_t b = 0; b < numBands; ++b)
    {
        const auto target = strongest <= quietestAnalysedDb ? 0.0f
                                                            : juce::jlimit (0.0f, 1.0f, (levels[b] - strongest) / weightRangeDb + 1.0f);
        weights[b] = target + (weights[b] - target) * weightCoefficient;
        cuts[b] = weights[b] * depthDb;

        bells[0][b].setWarpedBell (warps[b], cuts[b]);
        for (size_t ch = 1; ch < numChannels; ++ch)
            bells[ch][b].copyCoefficientsFrom (bells[0][b]);

        cutting = cutting || cuts[b] < audibleCutDb;
    }

    // Leaving the bells idle with old states would replay them as a click when the carve
    // comes back.
    if (! cutting && active)
        for (auto& channel : bells)
            for (auto& bell : channel)
                bell.reset();

    active = cutting;
}
