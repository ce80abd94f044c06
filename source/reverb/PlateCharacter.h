#pragma once

#include "dsp/OnePole.h"
#include "dsp/RingBuffer.h"
#include "reverb/BlockGlide.h"
#include "reverb/PlateTank.h"

#include <array>

// Cirrus (variant 1) and Stratus (variant 2): the figure-of-eight plate tank without early
// reflections or loudness normalisation (the host's level trims make up for it). Size and
// damping glide block by block as in the comb character.
class PlateCharacter
{
public:
    struct Tuning
    {
        float diffusionFirstPair;
        float diffusionSecondPair;
        float tankAllpass;
        float bandwidthHz;
        float dampingMultiplier;
        float excursion; // samples at the reference rate
        float modulationHz;
    };

    // Cirrus: brighter, denser diffusion, shallower and slightly faster modulation.
    // Stratus: darker, the Halo engine's diffusion and tank allpass.
    static constexpr std::array<Tuning, 2> tunings { {
        { 0.75f, 0.625f, 0.7f, 15000.0f, 1.15f, 8.0f, 1.0f },
        { 0.7f, 0.58f, 0.65f, 7000.0f, 0.6f, 16.0f, 0.9f },
    } };

    // 1 for Cirrus, 2 for Stratus.
    explicit PlateCharacter (int variant);

    void prepare (double sampleRate);

    // Stores the size class; size (0 to 1) and damping (Hz) become targets. The first call
    // after construction jumps to them, later calls glide.
    void setParameters (int sizeClass, float size01, float dampingHz);

    // Clears the tank, the filters and the modulation; size and damping land on their targets.
    void reset();

    // Both channels, in place.
    void process (float* left, float* right, int numSamples);

    // How a call runs: in pieces, each stage over a stretch of samples (the default; short
    // calls still go sample by sample, where the stretches cost more than they save), or
    // always sample by sample, the plain reading of the plate, kept as the reference. Both
    // give the same bits.
    enum class Path
    {
        stretches,
        sampleBySample
    };
    void setPath (Path newPath) noexcept { path = newPath; }

    void updateCoefficients();

    // Silence, as for the Classic engine (see ReverbCharacters).
    bool settle() noexcept;
    void advanceSilently (int numSamples);

    int variantNumber() const noexcept { return variant; }
    float tankFactor() const noexcept { return tankLengthFactor; }
    int inputDiffuserLength (int index) const noexcept { return diffuserLengths[static_cast<size_t> (index)]; }
    float decayGain() const noexcept { return decay; }
    float excursionSamples() const noexcept { return excursion; }
    float currentSize() const noexcept { return glides.size.value(); }
    float currentDamping() const noexcept { return glides.damping.value(); }

private:
    struct TankHalf
    {
        explicit TankHalf (const PlateTank::Half& referenceLengths) : reference (referenceLengths) {}

        PlateTank::Half reference;
        RingBuffer modulatedAllpass, delay1, allpass2, delay2;
        OnePole damping;
        float modulatedLength = 2.0f;
        RingBuffer::SplitDelay delay1Length, allpass2Length, delay2Length;
        float output = 0.0f; // delay 2's last read, fed to the other half

        void prepare (double lengthHeadroom);
        void clear() noexcept;
        bool settle() noexcept;
        void setLengths (float tankFactor) noexcept;
        float process (float input, float modulation, float allpassCoefficient, float decayGain) noexcept;
        void modulatedAllpassStretch (float* io, const float* modulation, int n, float allpassCoefficient) noexcept;
        void dampedStretch (float* delayedIn, int n) noexcept;
        const RingBuffer& line (PlateTank::Line which) const noexcept;
    };

    using Taps = std::array<PlateTank::Tap, 7>;
    float tapSum (const Taps& taps, const std::array<int, 7>& delays) const noexcept;

    static constexpr int piece = 64;             // samples of input worked out ahead of the tank
    static constexpr int shortestStretchCall = 8; // shorter calls run sample by sample
    void processSample (float& leftSample, float& rightSample, const Tuning& t, const std::array<float, 4>& diffusion) noexcept;
    [[gnu::noinline]] void processInPieces (float* leftSamples, float* rightSamples, int numSamples) noexcept;
    void processPiece (float* leftSamples, float* rightSamples, int n, const Tuning& t, const std::array<float, 4>& diffusion) noexcept;
    void tankStretch (const float* x, const float* leftSwing, const float* rightSwing, float* leftTaps, float* rightTaps, int n,
                      float allpassCoefficient) noexcept;
    void tapStretch (const Taps& taps, const std::array<int, 7>& delays, float* sums, int n) const noexcept;
    int longestTankStretch() const noexcept;

    int variant;
    int sizeClass = 0;
    int preDelayLength = 1;
    double sampleRate = PlateTank::referenceRate;
    double phase = 0.0;
    double phaseStep = 0.0;
    SizeAndDampingGlide glides;

    float tankLengthFactor = 1.0f; // M
    float rateFactor = 1.0f;       // C
    float excursion = 0.0f;
    float decay = 0.0f;

    std::array<OnePole, 2> lowCut;
    OnePole bandwidth;
    RingBuffer preDelay;
    std::array<RingBuffer, PlateTank::inputDiffusers.size()> diffusers;
    std::array<int, PlateTank::inputDiffusers.size()> diffuserLengths {};
    TankHalf left { PlateTank::left };
    TankHalf right { PlateTank::right };
    std::array<int, 7> leftTapDelays {}, rightTapDelays {};
    int tankStretchLimit = 1; // the longest stretch the tank's present lengths allow
    Path path = Path::stretches;
};
