#pragma once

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
    void setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& response, double responseSampleRate);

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
    float lineGain (int line) const noexcept { return lineGains[static_cast<size_t> (line)]; }
    float targetOutputGain() const noexcept { return core.smoothing.gainTarget; }

private:
    struct LineBank;
    void processChunk (float* left, float* right, int n) noexcept;
    void stepLineByLine (float lineLength, float depth, float shareLeft, float shareRight, std::array<float, numLines>& raw) noexcept;

    ReverbEngineCore core;
    std::array<RingBuffer, 2> earlyDelay;
    std::array<RingBuffer, 4> leftAllpasses;
    std::array<RingBuffer, 4> rightAllpasses;
    std::array<int, 4> leftAllpassLength {};
    std::array<int, 4> rightAllpassLength {};
    std::array<RingBuffer, numLines> lines;
    std::array<OnePole, numLines> damping {};
    std::array<float, numLines> lineGains {};
    std::array<QuadraturePhasor, numLines> phasors {};
    NetworkPath networkPath = NetworkPath::sideBySide;
};
