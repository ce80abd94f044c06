#pragma once

#include "dsp/EnvelopeFollower.h"
#include "dsp/StateVariableFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// A dynamic equaliser that makes room for the sidechain: sixteen bells on the track, from
// 120 Hz to 10 kHz, cut where a sixteen-band analysis of the sidechain finds its energy.
// The strongest band is cut most (7.5 dB at full strength), bands 18 dB below it not at all.
class Carve
{
public:
    static constexpr int numBands = 16;
    static constexpr int numChannels = 2;
    static constexpr int longestRun = 32;   // the cuts move every 32 samples
    static constexpr int longestSpan = 256; // samples analysed before they are carved

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setAmountTarget (float amount) noexcept { amountSmoother.setTargetValue (amount); }
    void snapAmount (float amount) noexcept { amountSmoother.setCurrentAndTargetValue (amount); }

    // n ≤ longestSpan samples of the full-band mono sidechain (0 when it is not used) and of
    // the detector's smoothed amount after each sample's ballistics. Every 32nd sample the cuts
    // follow the analysis; the cuts of every sample are kept for process, which must follow
    // with the same n.
    void analyse (const float* sidechain, const float* smoothedAmounts, int n) noexcept;

    // The n samples of each channel just analysed, in place, through the bells: each sample with
    // the cuts in force when it was analysed, bit for bit as one sample at a time through the
    // one-sample forms below. Nothing at all happens to samples while no band is cut.
    void process (float* const* channels, int numChannels, int n) noexcept;

    // One sample of the sidechain; its cuts take over at once.
    void analyse (float sidechain, float smoothedAmount) noexcept;

    // One channel's sample through the bells as the cuts stand, in the plain order (each bell
    // after the other): the reference the block form is held to.
    float process (int channel, float x) noexcept;

    // Silence: true (with everything that has died away set to 0) when a silent sidechain
    // would leave the carve exactly as it is: nothing cut, analysis and weights at 0.
    bool settle() noexcept;

    // n samples of a silent sidechain on a settled carve: only the update counter moves
    // (its updates find nothing to do).
    void rest (int n) noexcept { counter = (counter + n) % updateInterval; }

    bool isActive() const noexcept { return latest().active; }
    float cutDb (int band) const noexcept { return cuts[coefficientSlot (static_cast<size_t> (band))]; }
    float centreHz (int band) const noexcept { return centres[static_cast<size_t> (band)]; }

private:
    template <typename T>
    using Bands = std::array<T, numBands>;

    // The analysis filters and their envelopes as arrays rather than sixteen filter objects:
    // the analysis runs on every sample, even while nothing is cut, and laid out this way all
    // sixteen bands run side by side in vector registers. The bands are in the bells' order
    // (by coefficientSlot), as are the weights and cuts made from them.
    struct AnalysisBank
    {
        alignas (32) Bands<float> a1 {};
        alignas (32) Bands<float> a2 {};
        alignas (32) Bands<float> a3 {};
        alignas (32) Bands<float> ic1 {};
        alignas (32) Bands<float> ic2 {};
        alignas (32) Bands<float> envelopes {};
        float rise = 0.0f;
        float fall = 0.0f;
    };

    // The bells run as a pipeline (see carveStretch) in four groups of four bells: bell b in
    // group b % 4, at lane 3 − b / 4 for channel 0 and lane 7 − b / 4 for channel 1. The
    // coefficients and states are kept in that order, so that the pipeline loads them whole.
    static constexpr size_t coefficientSlot (size_t band) noexcept { return 4 * (band % 4) + 3 - band / 4; }
    static constexpr size_t stateSlot (size_t channel, size_t band) noexcept { return 8 * (band % 4) + 4 * channel + 3 - band / 4; }

    // One set of cuts: the bells' coefficients (the same on both channels, by coefficientSlot),
    // and whether any band is cut at all.
    struct Bells
    {
        alignas (32) Bands<float> a1 {};
        alignas (32) Bands<float> a2 {};
        alignas (32) Bands<float> a3 {};
        alignas (32) Bands<float> m1 {};
        bool active = false;
    };

    // Both channels' bell states, by stateSlot.
    struct BellStates
    {
        alignas (32) std::array<float, numChannels * numBands> ic1 {};
        alignas (32) std::array<float, numChannels * numBands> ic2 {};
    };

    // The cuts of the samples analysed and not yet carved: run 0 is in force from the first
    // of them, each further run from its start. A carve that stops cutting clears the bells'
    // states (left idle with old states they would replay as a click when it comes back).
    struct Run
    {
        int start = 0;
        bool clearFirst = false;
        Bells bells;
    };
    static constexpr int maxRuns = longestSpan / longestRun + 2;

    const Bells& latest() const noexcept { return runs[static_cast<size_t> (numRuns - 1)].bells; }

    void updateBody (float strength, int sample) noexcept;
    void updateBaseline (float strength, int sample) noexcept;
    void updateWide (float strength, int sample) noexcept;
    void flattenBells() noexcept;
    void clearBellStates() noexcept;
    void carveDone() noexcept;

    // fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
    template <int fixedLength, bool wide>
    void analyseBody (const float* sidechain, const float* smoothedAmounts, int n) noexcept;
    void analyseBaseline (const float* sidechain, const float* smoothedAmounts, int n) noexcept;
    void analyseWide (const float* sidechain, const float* smoothedAmounts, int n) noexcept;
    float chain (const Bells& bells, size_t channel, float x) noexcept;
    void carveStretch (float* const* channels, int numChannelsToProcess, int firstRun, int lastRun, int end) noexcept;
    void carveStretchBaseline (float* const* channels, int numChannelsToProcess, int firstRun, int lastRun, int end) noexcept;
    void carveStretchWide (float* const* channels, int numChannelsToProcess, int firstRun, int lastRun, int end) noexcept;

    static constexpr int updateInterval = longestRun;

    double sampleRate = 44100.0;
    Bands<float> centres {};
    Bands<float> warps {}; // pre-warped centres by coefficientSlot: the bells retune every update, the centres never move

    AnalysisBank analysis;
    std::array<Run, maxRuns> runs {};
    int numRuns = 1;
    BellStates bellStates;
    alignas (16) Bands<float> weights {};
    alignas (16) Bands<float> cuts {};
    float weightCoefficient = 0.0f;

    int counter = 0;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amountSmoother;
};
