// The track's per-sample path on its own, one stereo track at 48 kHz in 512-sample blocks:
// detector and distance gain, without the carve, with the carve listening but inactive
// (carve 0 %: analysis only, the bells skipped), and with the carve cutting.

#include "BenchCounters.h"
#include "engine/Carve.h"
#include "engine/Detector.h"
#include "engine/DistanceGain.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;
constexpr int blocksOfMaterial = 94; // about a second, so the voice's level is not one block's

enum class CarveMode
{
    none,
    inactive,
    active
};

struct TrackPath
{
    explicit TrackPath (CarveMode carveMode) : mode (carveMode)
    {
        detector.prepare (rate);
        detector.setSettings ({});
        detector.snapDepth (1.0f);
        detector.reset (-60.0f);
        distance.prepare (rate);
        distance.reset();
        carve.prepare (rate);
        carve.snapAmount (mode == CarveMode::active ? 1.0f : 0.0f);

        std::mt19937 gen (3);
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        const auto length = static_cast<size_t> (block * blocksOfMaterial);
        voice.resize (length);
        for (auto& channel : track)
            channel.resize (length);
        for (size_t i = 0; i < length; ++i)
        {
            voice[i] = 0.4f * dist (gen);
            const auto t = static_cast<double> (i) / rate;
            track[0][i] = 0.3f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 220.0 * t)) + 0.05f * dist (gen);
            track[1][i] = 0.3f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * 330.0 * t)) + 0.05f * dist (gen);
        }
    }

    // The same steps, in the same order, as the processor's loop: spans of samples go through
    // the detector and the carve's analysis, the distance gains, then the carve's bells.
    void processBlock() noexcept
    {
        const auto offset = static_cast<size_t> (block * (blockIndex++ % blocksOfMaterial));
        detector.beginSubBlock (-60.0f, false);
        std::array<float, Carve::longestSpan> smoothed {}, distances {};
        for (int begin = 0; begin < block; begin += Carve::longestSpan)
        {
            const auto n = std::min (block - begin, Carve::longestSpan);
            const auto at = offset + static_cast<size_t> (begin);
            const auto* x = voice.data() + at;
            for (size_t ch = 0; ch < 2; ++ch)
                std::copy (track[ch].begin() + static_cast<long> (at), track[ch].begin() + static_cast<long> (at) + n, out[ch].begin() + begin);
            std::array<float*, 2> span { out[0].data() + begin, out[1].data() + begin };

            detector.process (x, smoothed.data(), distances.data(), n);
            if (mode != CarveMode::none)
                carve.analyse (x, smoothed.data(), n);
            distance.process (span.data(), 2, distances.data(), n);
            if (mode != CarveMode::none)
                carve.process (span.data(), 2, n);
        }
    }

    CarveMode mode;
    Detector detector;
    DistanceGain distance;
    Carve carve;
    std::vector<float> voice;
    std::array<std::vector<float>, 2> track;
    std::array<std::array<float, block>, 2> out {};
    int blockIndex = 0;
};

void BM_TrackPath (benchmark::State& state)
{
    const auto mode = static_cast<CarveMode> (state.range (0));
    TrackPath path (mode);
    for (int warmUp = 0; warmUp < blocksOfMaterial; ++warmUp)
        path.processBlock();
    if (path.carve.isActive() != (mode == CarveMode::active))
        state.SkipWithError ("the carve is not in the state this case measures");

    juce::ScopedNoDenormals noDenormals; // as in the processor
    for (auto _ : state)
    {
        path.processBlock();
        benchmark::DoNotOptimize (path.out[0].data());
        benchmark::DoNotOptimize (path.out[1].data());
    }
    reportAudioRate (state, block, rate);
}
BENCHMARK (BM_TrackPath)->ArgName ("carve_none0_inactive1_active2")->Arg (0)->Arg (1)->Arg (2);
} // namespace
