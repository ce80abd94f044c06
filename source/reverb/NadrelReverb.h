#pragma once

#include "dsp/SharedBuffer.h"
#include "dsp/OnePole.h"
#include "dsp/QuadraturePhasor.h"
#include "dsp/RingBuffer.h"
#include "reverb/PlateTank.h"
#include "reverb/ReverbEngineCore.h"

#include <array>

// The Halo character: a figure-of-eight plate tank (the Dattorro design) rescaled to the
// sample rate, the size class and the size, with a slowly modulated tank, behind the same
// input stage and early-reflection layer as Classic, fed by reshaped room responses.
class NadrelReverb
{
public:
    // The Halo-only tuning; the rest of each row is the shared ReverbCharDetail::tuning.
    struct SizeClassTuning
    {
        float decayTimeMultiplier;
        float tailGain;
        float outputTrim;
    };

    static constexpr std::array<SizeClassTuning, 3> tuning { {
        { 0.509f, 1.037f, 1.0f },
        { 0.649f, 1.853f, 0.86f },
        { 0.616f, 4.351f, 0.601f },
    } };

    static constexpr std::array<float, 4> diffuserCoefficient { 0.7f, 0.7f, 0.58f, 0.58f };
    static constexpr float modulatedAllpassCoefficient = -0.65f; // opposite sign convention
    static constexpr float allpass2Coefficient = 0.5f;
    static constexpr float modulationRateHz = 0.9f;
    static constexpr float modulationExcursion = 16.0f; // reference samples
    static constexpr float bandwidthHz = 7000.0f;
    static constexpr float tankDampingScale = 0.6f;
    static constexpr float tapGain = 0.6f;
    static constexpr float referenceSize = 0.45f; // the size at which the tank runs at its scale

    // Construction time: keeps a reshaped copy (see HaloEarlyResponse).
    void setRoomResponse (int sizeClass, SharedBuffer response, double responseSampleRate);
    void setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& response, double responseSampleRate)
    {
        setRoomResponse (sizeClass, shareCopyOf (response), responseSampleRate);
    }

    void prepare (double sampleRate, int blockSize);

    // Size 0 to 1 and damping in hertz take effect at once; the size class at the next reset.
    void setParameters (int sizeClass, float size, float dampingHz) noexcept;
    void updateCoefficients() noexcept;
    void reset() noexcept;

    // In place; a null right pointer feeds the left input to both sides and writes the
    // average of the two outputs to the left channel.
    void process (float* left, float* right, int numSamples) noexcept;

    // How the tank runs: in stretches over which its lengths hold still, stage by stage (the
    // default), or sample by sample, the plain reading of the plate, kept as the reference.
    // Both give the same bits.
    enum class TankPath
    {
        stretches,
        sampleBySample
    };
    void setTankPath (TankPath path) noexcept { tankPath = path; }

    int appliedSizeClass() const noexcept { return core.applied; }
    // Tank length factor M at the smoothed size: 1 × (rate / 29761) × tank scale at size 0.45.
    float tankLengthFactor() const noexcept { return tankLengthFactor (core.smoothing.size); }
    const std::array<int, 4>& diffuserLengths() const noexcept { return diffuserLength; }
    float decayGain() const noexcept { return decay; }
    float targetOutputGain() const noexcept { return core.smoothing.gainTarget; }

    // Silence, as for the Classic engine (see ReverbCharacters).
    bool settle() noexcept;
    void advanceSilently (int numSamples) noexcept;
    // Decay time the tank is tuned for at a size, in the applied size class.
    float effectiveDecayTime (float size) const noexcept;

private:
    // A tank half's line lengths for one length factor: they move only while the size glides,
    // so they are worked out once per factor rather than on every sample.
    struct HalfLengths
    {
        float modulatedAllpass = 2.0f; // before the modulation's excursion
        RingBuffer::SplitDelay delay1, delay2;
        int allpass2 = 1;

        static HalfLengths of (const PlateTank::Half& reference, float lengthFactor) noexcept;
    };

    struct TankHalf
    {
        RingBuffer modulatedAllpass, delay1, allpass2, delay2;
        OnePole damping;

        void prepare (const PlateTank::Half& reference, double rateRatio);
        void clear() noexcept;
        bool settle() noexcept;
        float process (float x, const HalfLengths& lengths, float excursion, float decayGain) noexcept;
    };

    // Everything that follows from the length factor: both halves' lengths and the output taps.
    struct Geometry
    {
        float lengthFactor = -1.0f;
        HalfLengths left, right;
        std::array<int, 7> leftTaps {}, rightTaps {};
    };
    void updateGeometry (float lengthFactor) noexcept;

    // What follows from the sample rate and the size class alone, worked out where they change
    // (prepare and reset) rather than on every call.
    struct RateAndSizeClass
    {
        int preDelaySamples = 1;
        float excursion = 0.0f;       // the modulation's depth in samples
        float tankScaleAtRate = 1.0f; // rate ratio × the size class's tank scale
        float referenceLengthScale = 1.0f;
    };
    void updateRateAndSizeClass() noexcept;

    float tankLengthFactor (float size) const noexcept;
    const RingBuffer& line (PlateTank::Line which) const noexcept;
    template <size_t N>
    float tapSum (const std::array<PlateTank::Tap, N>& taps, const std::array<int, N>& positions) const noexcept;
    void processChunk (float* left, float* right, int n) noexcept;
    static constexpr int piece = 64; // samples of the tank's input worked out ahead
    // Calls shorter than this run one sample at a time, without the pieces' arrays and stretches.
    static constexpr int fewSamples = 8;
    void processFew (float* left, float* right, int n) noexcept;
    void tankSample (float x, float excursion, float& tapLeft, float& tapRight) noexcept;
    void tankStretch (const float* x, float excursion, float* tapLeft, float* tapRight, int n) noexcept;
    void dampPair (float* left, float* right, int n) noexcept;
    template <size_t N>
    void tapStretch (const std::array<PlateTank::Tap, N>& taps, const std::array<int, N>& positions, float* sums, int n) const noexcept;

    ReverbEngineCore core;
    RateAndSizeClass fixed;
    float earlyGain = 0.0f;
    RingBuffer preDelay;
    OnePole bandwidth;
    std::array<RingBuffer, 4> diffusers;
    std::array<int, 4> diffuserLength {};
    TankHalf leftHalf, rightHalf;
    Geometry geometry;
    QuadraturePhasor phasor;
    float decay = 0.0f;
    float leftFeedback = 0.0f;
    float rightFeedback = 0.0f;
    TankPath tankPath = TankPath::stretches;
};
