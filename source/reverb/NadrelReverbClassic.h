#pragma once

#include "dsp/SharedBuffer.h"
#include "dsp/AlignedFloats.h"
#include "dsp/Lanes.h"
#include "dsp/OnePole.h"
#include "dsp/QuadraturePhasor.h"
#include "dsp/RingBuffer.h"
#include "reverb/ReverbEngineCore.h"

#include <array>

// The Classic character: an eight-line feedback delay network with a Hadamard feedback
// matrix, slowly modulated line lengths and damping in every line, behind a diffusing
// input stage, plus early reflections taken from the room responses.
class NadrelReverbClassic
{
public:
    static constexpr int numLines = 8;

    // The Classic-only tuning; the rest of each row is the shared ReverbCharDetail::tuning.
    struct SizeClassTuning
    {
        float baseLineMs;
        std::array<float, 4> inputAllpassMs;
        float inputAllpassCoefficient;
        float modulationDepthMs;
    };

    static constexpr std::array<SizeClassTuning, 3> tuning { {
        { 13.0f, { 1.1f, 1.7f, 2.9f, 3.7f }, 0.6f, 0.08f },
        { 20.0f, { 1.9f, 3.1f, 4.7f, 6.9f }, 0.65f, 0.15f },
        { 31.0f, { 3.3f, 4.9f, 7.3f, 10.9f }, 0.7f, 0.28f },
    } };

    static constexpr std::array<float, numLines> lineRatio { 1.0f, 1.137f, 1.279f, 1.433f, 1.611f, 1.789f, 2.003f, 2.231f };
    static constexpr std::array<float, numLines> modulationRateHz { 0.31f, 0.43f, 0.57f, 0.67f, 0.79f, 0.91f, 1.07f, 1.19f };

    // The right channel's input allpasses run this much longer, decorrelating the two sides.
    static constexpr float rightAllpassStretch = 1.083f;

    // Construction time: the response is used as it is.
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

    // Silence (see ReverbCharacters): settle says whether every line and filter has rung out
    // (and sets what is left of it to 0); then silent input gives silence and only the
    // modulation and the glides move, which advanceSilently does for n samples.
    bool settle() noexcept;
    void advanceSilently (int numSamples) noexcept;

    // How the eight lines run: side by side in vector registers (where the compiler offers
    // them, the default) or one after the other. Both give the same bits; the second is the
    // plain reading of the network, kept as the reference.
    enum class NetworkPath
    {
        sideBySide,
        lineByLine
    };
    void setNetworkPath (NetworkPath path) noexcept { networkPath = path; }

    int appliedSizeClass() const noexcept { return core.applied; }
    float lineGain (int line) const noexcept { return gains[static_cast<size_t> (line / 4)][line % 4]; }
    float targetOutputGain() const noexcept { return core.smoothing.gainTarget; }

private:
    using Lanes = SimdLanes::Lanes;
    using Pair = std::array<Lanes, 2>; // lines 0-3 and 4-7

    // The eight network lines in one block of memory, pushed together (one write position),
    // each a power of two long plus a copy of its first three samples after its end, so that
    // the four samples a cubic read takes are always side by side.
    struct Lines
    {
        static constexpr int mirrored = 3;
        AlignedFloats samples;
        int size = 1;
        int stride = 16;
        int mask = 0;
        int write = 0;

        void prepare (int minimumLength);
        void clear() noexcept;
        bool holdsOnlyTiny() const noexcept;
        float* line (size_t j) noexcept { return samples.data() + j * static_cast<size_t> (stride); }
        const float* line (size_t j) const noexcept { return samples.data() + j * static_cast<size_t> (stride); }
        void push (size_t j, float x) noexcept
        {
            auto* l = line (j);
            l[write] = x;
            if (write < mirrored)
                l[size + write] = x;
        }
        float at (size_t j, int delay) const noexcept { return line (j)[(write - delay) & mask]; }
    };

    // What a chunk takes from the size class and the rate, worked out when they change (at a
    // reset) rather than in every call.
    struct ChunkTuning
    {
        const ReverbCharDetail::SizeClassTuning* row = &ReverbCharDetail::tuning[0];
        float earlyGain = 0.0f;
        float depth = 0.0f;      // the modulation's depth in samples
        float baseLength = 0.0f; // the shortest line's length in samples at length scale 1
        float coefficient = 0.0f;
        int earlyDelaySamples = 1;
    };
    void tuneChunks() noexcept;

    // The diffused input's share of one chunk piece, both channels.
    static constexpr int piece = 64;
    void diffuse (const float* in, float* share, RingBuffer& early, std::array<RingBuffer, 4>& allpasses, const std::array<int, 4>& lengths,
                  int n) noexcept;
    float diffuseSample (float in, RingBuffer& early, std::array<RingBuffer, 4>& allpasses, const std::array<int, 4>& lengths) noexcept;

    // Calls shorter than this run sample by sample (processSample*): the pieces' set-up (the
    // allpasses' stretches, the eight lines' outputs gathered and mixed) costs more than it
    // saves over so few samples. At five samples both ways cost the same.
    static constexpr int shortCall = 5;

    void processChunk (float* left, float* right, int n) noexcept;
    template <bool wide>
    void processChunkBody (float* left, float* right, int n) noexcept;
    void processChunkBaseline (float* left, float* right, int n) noexcept;
    void processChunkWide (float* left, float* right, int n) noexcept;
    template <bool wide>
    void processSampleBody (float* left, float* right, int i) noexcept;
    [[gnu::noinline]] void processSampleBaseline (float* left, float* right, int i) noexcept;
    [[gnu::noinline]] void processSampleWide (float* left, float* right, int i) noexcept;
    void stepSideBySide (float lineLength, float depth, float shareLeft, float shareRight, Pair& raw) noexcept;
    void stepLineByLine (float lineLength, float depth, float shareLeft, float shareRight, Pair& raw) noexcept;

    // The AVX2 build: all eight lines in one register of eight floats (the same arithmetic).
    struct Octets;
    void stepOctets (Octets& state, float lineLength, float depth, float shareLeft, float shareRight, float* raw) noexcept;
    void eightStepsOctets (Octets& state, const float* lineLength, float depth, const float* shareLeft, const float* shareRight, float* sumLeft,
                           float* sumRight) noexcept;
    void advancePhasors() noexcept;

    ReverbEngineCore core;
    ChunkTuning chunkTuning;
    std::array<RingBuffer, 2> earlyDelay;
    std::array<RingBuffer, 4> leftAllpasses;
    std::array<RingBuffer, 4> rightAllpasses;
    std::array<int, 4> leftAllpassLength {};
    std::array<int, 4> rightAllpassLength {};
    Lines lines;

    // Each line's modulation phasor (QuadraturePhasor), damping low-pass (OnePole) and gain,
    // lane by lane.
    Pair cosine {}, sine {}, stepCosine {}, stepSine {}, ratio {}, dampingG {}, dampingS {}, gains {};
    NetworkPath networkPath = NetworkPath::sideBySide;
};
