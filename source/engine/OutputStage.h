#pragma once

#include "dsp/OnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

// Turns the distanced track and the reverb into the plug-in's output: blends them with the
// untouched input, sets the level by hand or so that the result is as loud as the input
// below about 80 Hz, can play the reverb alone, and crossfades to the input when bypassed.
class OutputStage
{
public:
    struct Targets
    {
        float mix = 1.0f;        // 0 to 1
        float outputGain = 1.0f; // linear
        float bypass = 0.0f;     // 0 or 1
        float autoGain = 0.0f;   // 0 or 1
    };

    static constexpr float correctionLimitDb = 12.0f;

    void prepare (double sampleRate) noexcept;
    void reset() noexcept;

    void setTargets (const Targets& targets) noexcept;
    void snapTo (const Targets& targets) noexcept;

    // One sub-block: track holds the distanced track and receives the output; dry and
    // reverb are the untouched input and the reverb's output, sample for sample.
    void process (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                  bool listen) noexcept;

    // Silence: true (with everything that has died away set to 0) when a silent input, track
    // and reverb would give silence and leave the stage exactly as it is (the correction holds
    // while the input is quiet).
    bool settle() noexcept;

    float correctionDb() const noexcept { return correction; }

    // How a call runs: the four weighting filters side by side and the level arithmetic four
    // samples at a time (the default), or sample by sample, the plain reading of the stage,
    // kept as the reference. Both give the same bits.
    enum class Path
    {
        lanes,
        sampleBySample
    };
    void setPath (Path newPath) noexcept { path = newPath; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    // process over pieces of at most `piece` samples: the smoothed settings, the mix, the
    // weighted energies (the four weighting filters side by side, sample after sample), the
    // correction's targets four at a time with the correction following them, then the output.
    // fixedLength: 1 for a one-sample call (its loops then fold into straight code), 0 for any.
    static constexpr int piece = 64;
    void processPieces (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length, bool listen) noexcept;
    // gliding: false when no setting glides (each then holds one value over the piece).
    template <int fixedLength, bool gliding>
    void processPiece (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length, bool listen) noexcept;
    template <int fixedLength>
    void weighPiece (const float* dryLeft, const float* dryRight, const float* mixedLeft, const float* mixedRight, bool stereo, int length,
                     float* dryEnergies, float* mixedEnergies) noexcept;
    void processPieceReference (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                                bool listen) noexcept;
    void processPieceBaseline (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                               bool listen) noexcept;
    void processPieceWide (float* const* track, const float* const* dry, const float* const* reverb, int channels, int length,
                           bool listen) noexcept;

    bool isGliding() const noexcept;

    Smoother mix, outputGain, bypass, autoGain;

    // Weighting: only the band below about 80 Hz is compared, where loudness differences
    // between the dry and the processed track are least masked by the reverb.
    std::array<OnePole, 2> dryWeighting, mixedWeighting;
    float dryEnergy = 0.0f;
    float mixedEnergy = 0.0f;
    float correction = 0.0f; // dB
    float energyCoefficient = 0.0f;
    float correctionCoefficient = 0.0f;
    Path path = Path::lanes;
};
