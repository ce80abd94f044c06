#pragma once

#include "dsp/OnePole.h"
#include "dsp/RingBuffer.h"
#include "reverb/BlockGlide.h"

#include <array>
#include <limits>

// Cumulus: per channel a tapped early-reflection line, then eight parallel low-pass-feedback
// combs into four series allpasses (the Freeverb tunings at 44100 Hz, right channel spread by
// 23 samples). Size and damping glide block by block, so size moves bend the comb pitch.
class CombCharacter
{
public:
    static constexpr std::array<int, 8> combs { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static constexpr std::array<int, 4> allpasses { 556, 441, 341, 225 };
    static constexpr int stereoSpread = 23;
    static constexpr double tuningRate = 44100.0;

    // Moorer's tapped-delay early reflections; the right channel is offset to decorrelate.
    struct EarlyTap
    {
        float timeMs;
        float gain;
        float rightOffsetMs;
    };
    static constexpr std::array<EarlyTap, 12> earlyTaps { {
        { 4.3f, 0.841f, 0.0f },
        { 21.5f, 0.504f, 0.7f },
        { 22.5f, 0.491f, 1.4f },
        { 26.8f, 0.379f, 0.0f },
        { 27.0f, 0.380f, 0.7f },
        { 29.8f, 0.346f, 1.4f },
        { 45.8f, 0.289f, 0.0f },
        { 48.8f, 0.272f, 0.7f },
        { 57.2f, 0.192f, 1.4f },
        { 58.7f, 0.193f, 0.0f },
        { 59.5f, 0.217f, 0.7f },
        { 61.2f, 0.181f, 1.4f },
    } };

    void prepare (double sampleRate);

    // Stores the size class; size (0 to 1) and damping (Hz) become targets. The first call
    // after construction jumps to them, later calls glide.
    void setParameters (int sizeClass, float size01, float dampingHz);

    // Clears every line and filter; size and damping land on their targets.
    void reset();

    // Both channels, in place.
    void process (float* left, float* right, int numSamples);

    // How the channels run: in stretches over which the comb lengths hold still, stage by stage
    // (the default), or sample by sample, the plain reading kept as the reference. Both give
    // the same bits; calls of a few samples run sample by sample either way.
    enum class Path
    {
        stretches,
        sampleBySample
    };
    void setPath (Path newPath) noexcept { stretchesFrom = newPath == Path::stretches ? fewestForStretches : std::numeric_limits<int>::max(); }

    // The longest stretch a channel runs stage by stage.
    static constexpr int maxStretch = 256;

    void updateCoefficients();

    // Silence, as for the Classic engine (see ReverbCharacters).
    bool settle() noexcept;
    void advanceSilently (int numSamples);

    float combLength (int channel, int comb) const noexcept;
    int allpassLength (int channel, int allpass) const noexcept;
    float currentSize() const noexcept { return glides.size.value(); }
    float currentDamping() const noexcept { return glides.damping.value(); }

private:
    // A channel's working space for a stretch (shared by the channels, which run one after the
    // other).
    struct alignas (32) Stretch
    {
        std::array<std::array<float, maxStretch>, combs.size()> combLines; // reads, then what goes back in
        std::array<float, maxStretch> reflections, delayed, diffused;
    };

    struct Comb
    {
        RingBuffer line;
        float length = 2.0f;
        RingBuffer::SplitDelay delay;
        float feedback = 0.0f;
        OnePole damping;
    };

    struct AllpassStage
    {
        RingBuffer line;
        int length = 1;
    };

    struct Channel
    {
        OnePole lowCut;
        RingBuffer early;
        std::array<int, earlyTaps.size()> tapLengths {};
        RingBuffer preDelay;
        std::array<Comb, combs.size()> combFilters;
        std::array<AllpassStage, allpasses.size()> allpassStages;

        void prepare (double sampleRate, int spread);
        void clear() noexcept;
        bool settle() noexcept;
        // The longest stretch over which every read comes from samples written before it.
        int stretchLimit = 1;

        void process (float* samples, int numSamples, int preDelayLength) noexcept;
        void processStretches (float* samples, int numSamples, int preDelayLength, Stretch& space) noexcept;
        void processStretchesBaseline (float* samples, int numSamples, int preDelayLength, Stretch& space) noexcept;
        void processStretchesWide (float* samples, int numSamples, int preDelayLength, Stretch& space) noexcept;
        void earlyReflections (float* out, int n) noexcept;
        void stretchesBody (float* samples, int numSamples, int preDelayLength, Stretch& space) noexcept;
    };

    void processInStretches (float* left, float* right, int numSamples) noexcept;

    std::array<Channel, 2> channels;
    int sizeClass = 0;
    int preDelayLength = 1;
    double sampleRate = tuningRate;
    SizeAndDampingGlide glides;
    // Calls shorter than this run sample by sample: a stretch's stages cost more than they save.
    static constexpr int fewestForStretches = 8;
    int stretchesFrom = fewestForStretches;
    Stretch work {};
};
