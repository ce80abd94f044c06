#include "reverb/NadrelReverbClassic.h"

#include "dsp/FlushTiny.h"

#include <cmath>

namespace
{
constexpr double networkSeconds = 0.12;
constexpr double allpassSeconds = 0.03;
constexpr float inputShare = 0.5f;

// Sylvester-ordered 8 × 8 Hadamard product in three butterfly stages, scaled to stay unitary.
void hadamard (std::array<float, NadrelReverbClassic::numLines>& v) noexcept
{
    for (size_t half = 1; half < v.size(); half <<= 1)
        for (size_t start = 0; start < v.size(); start += 2 * half)
            for (size_t j = start; j < start + half; ++j)
            {
                const auto a = v[j];
                const auto b = v[j + half];
                v[j] = a + b;
                v[j + half] = a - b;
            }
    constexpr float unitary = 0.35355339f; // 1 / √8
    for (auto& x : v)
        x *= unitary;
}
} // namespace

void NadrelReverbClassic::setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& response, double responseSampleRate)
{
    core.early.setResponse (sizeClass, response, responseSampleRate);
}

void NadrelReverbClassic::prepare (double sampleRate, int blockSize)
{
    const auto networkLength = static_cast<int> (std::ceil (networkSeconds * sampleRate)) + 8;
    const auto allpassLength = static_cast<int> (std::ceil (allpassSeconds * sampleRate)) + 8;
    for (auto& line : lines)
        line.prepare (networkLength);
    for (auto& line : earlyDelay)
        line.prepare (networkLength);
    for (auto& line : leftAllpasses)
        line.prepare (allpassLength);
    for (auto& line : rightAllpasses)
        line.prepare (allpassLength);
    for (size_t i = 0; i < phasors.size(); ++i)
        phasors[i].setRate (modulationRateHz[i], sampleRate);

    core.prepare (sampleRate, blockSize);
    reset();
}

void NadrelReverbClassic::setParameters (int sizeClass, float size, float dampingHz) noexcept
{
    core.setParameters (sizeClass, size, dampingHz);
    updateCoefficients();
}

void NadrelReverbClassic::updateCoefficients() noexcept
{
    const auto& row = core.row();
    const auto& own = spec[static_cast<size_t> (core.applied)];
    const auto z = core.smoothing.size;

    const auto decaySeconds = ReverbCharDetail::decayTime (row, z);
    const auto baseSeconds = own.baseLineMs / 1000.0f;
    const auto lengthScale = ReverbCharDetail::lengthScale (row, z);

    float storage = 0.0f; // mean over the lines of 1 / (1 − g²): how much energy the network holds
    for (size_t i = 0; i < lines.size(); ++i)
    {
        lineGains[i] = std::pow (10.0f, -3.0f * lineRatio[i] * baseSeconds * lengthScale / decaySeconds);
        storage += 1.0f / (1.0f - lineGains[i] * lineGains[i]);
    }
    storage /= static_cast<float> (numLines);

    const auto dampingCutoff = core.dampingHz * row.dampingScale;
    for (auto& f : damping)
        f.setCutoff (dampingCutoff, static_cast<float> (core.sampleRate));
    core.setFilters (dampingCutoff);

    for (size_t k = 0; k < leftAllpassLength.size(); ++k)
    {
        leftAllpassLength[k] = ReverbCharDetail::roundedSamples (own.inputAllpassMs[k], core.sampleRate);
        rightAllpassLength[k] = ReverbCharDetail::roundedSamples (own.inputAllpassMs[k] * rightAllpassStretch, core.sampleRate);
    }

    core.smoothing.gainTarget = row.makeUpGain * 0.35f / std::sqrt (storage);
}

void NadrelReverbClassic::reset() noexcept
{
    for (auto& line : lines)
        line.clear();
    for (auto& line : earlyDelay)
        line.clear();
    for (auto& line : leftAllpasses)
        line.clear();
    for (auto& line : rightAllpasses)
        line.clear();
    for (auto& f : damping)
        f.reset();
    for (size_t k = 0; k < phasors.size(); ++k)
        phasors[k].setPhase (static_cast<double> (k) * juce::MathConstants<double>::pi / 4.0);

    core.reset();
    updateCoefficients();
    core.smoothing.jumpGain();
}

void NadrelReverbClassic::process (float* left, float* right, int numSamples) noexcept
{
    core.processInChunks (left, right, numSamples, [this] (float* l, float* r, int n) { processChunk (l, r, n); });
}

void NadrelReverbClassic::processChunk (float* left, float* right, int n) noexcept
{
    const auto& row = core.row();
    const auto& own = spec[static_cast<size_t> (core.applied)];
    const auto earlyGain = row.makeUpGain * row.earlyReflectionGain;
    const auto earlyDelaySamples = ReverbCharDetail::roundedSamples (row.earlyDelayMs, core.sampleRate);
    const auto depth = static_cast<float> (own.modulationDepthMs * core.sampleRate / 1000.0);
    const auto baseLength = static_cast<float> (own.baseLineMs * core.sampleRate / 1000.0);
    const auto coefficient = own.inputAllpassCoefficient;

    std::array<float, numLines> raw {};
    std::array<float, numLines> feedback {};

    for (int i = 0; i < n; ++i)
    {
        const auto z = core.smoothing.nextSize();

        earlyDelay[0].push (core.input.left (i));
        earlyDelay[1].push (core.input.right (i));
        auto diffusedLeft = earlyDelay[0].at (earlyDelaySamples);
        auto diffusedRight = earlyDelay[1].at (earlyDelaySamples);
        for (size_t k = 0; k < leftAllpasses.size(); ++k)
        {
            diffusedLeft = leftAllpasses[k].allpass (diffusedLeft, coefficient, leftAllpassLength[k]);
            diffusedRight = rightAllpasses[k].allpass (diffusedRight, coefficient, rightAllpassLength[k]);
        }

        const auto lineLength = baseLength * ReverbCharDetail::lengthScale (row, z);
        for (size_t j = 0; j < lines.size(); ++j)
        {
            phasors[j].advance();
            const auto delay = std::max (2.0f, (phasors[j].sine + 1.0f) * depth + lineRatio[j] * lineLength);
            raw[j] = lines[j].cubic (delay);
            feedback[j] = damping[j].lowpass (raw[j]) * lineGains[j];
        }

        hadamard (feedback);
        const auto shareLeft = inputShare * diffusedLeft;
        const auto shareRight = inputShare * diffusedRight;
        lines[0].push (flushTiny (feedback[0] + shareLeft));
        lines[1].push (flushTiny (feedback[1] + shareRight));
        lines[2].push (flushTiny (feedback[2] - shareLeft));
        lines[3].push (flushTiny (feedback[3] - shareRight));
        lines[4].push (flushTiny (feedback[4] + shareLeft));
        lines[5].push (flushTiny (feedback[5] + shareRight));
        lines[6].push (flushTiny (feedback[6] - shareLeft));
        lines[7].push (flushTiny (feedback[7] - shareRight));

        const auto gain = core.smoothing.nextGain();
        const auto earlyLeft = core.early.left (i);
        const auto earlyRight = core.early.right (i);
        ReverbEngineCore::write (left, right, i,
                                 earlyLeft * earlyGain + (raw[0] - raw[1] + raw[2] - raw[3] + raw[4] - raw[5] + raw[6] - raw[7]) * gain,
                                 earlyRight * earlyGain + (raw[0] + raw[1] - raw[2] - raw[3] + raw[4] + raw[5] - raw[6] - raw[7]) * gain);
    }
}
