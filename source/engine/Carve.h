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
    static constexpr int longestRun = 32; // the cuts move every 32 samples

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setAmountTarget (float amount) noexcept { amountSmoother.setTargetValue (amount); }
    void snapAmount (float amount) noexcept { amountSmoother.setCurrentAndTargetValue (amount); }

    // Once per sample: the full-band mono sidechain (0 when it is not used) and the
    // detector's smoothed amount after this sample's ballistics. Every 32nd sample the
    // cuts follow the analysis.
    void analyse (float sidechain, float smoothedAmount) noexcept;

    // How many of the coming samples share one set of cuts: that many may be analysed first
    // and then filtered together. The run starts with the sample whose analysis moves the
    // cuts (if the next one does) and ends before the next such sample.
    int samplesWithSameCuts() const noexcept { return counter >= updateInterval - 1 ? updateInterval : updateInterval - 1 - counter; }

    // One channel's track sample through the bells; nothing at all happens while no band
    // is cut.
    float process (int channel, float x) noexcept
    {
        if (! active)
            return x;
        auto& state = bellStates[static_cast<size_t> (channel)];
        for (size_t b = 0; b < numBands; ++b)
            x = bellStep (x, b, state);
        return x;
    }

    // The same for n samples of each channel, in place, bit for bit as n calls of process().
    // The cuts must hold still over the n samples (see samplesWithSameCuts).
    void process (float* const* channels, int numChannels, int n) noexcept;

    // Silence: true (with everything that has died away set to 0) when a silent sidechain
    // would leave the carve exactly as it is: nothing cut, analysis and weights at 0.
    bool settle() noexcept;

    // n samples of a silent sidechain on a settled carve: only the update counter moves
    // (its updates find nothing to do).
    void rest (int n) noexcept { counter = (counter + n) % updateInterval; }

    bool isActive() const noexcept { return active; }
    float cutDb (int band) const noexcept { return cuts[static_cast<size_t> (band)]; }
    float centreHz (int band) const noexcept { return centres[static_cast<size_t> (band)]; }

private:
    void update (float strength) noexcept;
    void flattenBells() noexcept;

    template <typename T>
    using Bands = std::array<T, numBands>;

    double sampleRate = 44100.0;
    Bands<float> centres {};
    Bands<float> warps {}; // pre-warped centres: the bells retune every update, the centres never move

    // The analysis filters and their envelopes as arrays rather than sixteen filter objects:
    // the analysis runs on every sample, even while nothing is cut, and laid out this way
    // the compiler runs four bands at a time.
    struct AnalysisBank
    {
        alignas (16) Bands<float> a1 {};
        alignas (16) Bands<float> a2 {};
        alignas (16) Bands<float> a3 {};
        alignas (16) Bands<float> ic1 {};
        alignas (16) Bands<float> ic2 {};
        alignas (16) Bands<float> envelopes {};
        float rise = 0.0f;
        float fall = 0.0f;
    };

    // The bells' coefficients (the same on both channels) and each channel's states, as
    // arrays for the same reason: the block filter runs all sixteen bells side by side.
    struct BellCoefficients
    {
        alignas (16) Bands<float> a1 {};
        alignas (16) Bands<float> a2 {};
        alignas (16) Bands<float> a3 {};
        alignas (16) Bands<float> m1 {};
    };

    struct BellStates
    {
        alignas (16) Bands<float> ic1 {};
        alignas (16) Bands<float> ic2 {};
    };

    float bellStep (float x, size_t band, BellStates& state) const noexcept
    {
        return x + bells.m1[band] * StateVariableFilter::step (x, bells.a1[band], bells.a2[band], bells.a3[band], state.ic1[band], state.ic2[band]);
    }

    void setBell (size_t band, float cutDb) noexcept;
    void clearBellStates() noexcept;
    void processChannels (float* const* channels, int numChannelsToProcess, int n) noexcept;

    static constexpr int updateInterval = longestRun;

    AnalysisBank analysis;
    BellCoefficients bells;
    std::array<BellStates, numChannels> bellStates;
    Bands<float> weights {};
    Bands<float> cuts {};
    float weightCoefficient = 0.0f;

    int counter = 0;
    bool active = false;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> amountSmoother;
};
