#include "reverb/CombCharacter.h"

#include "dsp/Allpass.h"
#include "dsp/Octets.h"
#include "dsp/WideBuild.h"
#include "reverb/ReverbCharDetail.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float earlyLevel = 0.105f;
constexpr float combInputLevel = 0.125f;
constexpr float allpassCoefficient = 0.5f;

// Early-reflection line and pre-delay headroom, in seconds.
constexpr double earlyLineSeconds = 0.12;
constexpr double preDelaySeconds = 0.03;

int spreadOf (size_t channel) noexcept { return channel == 0 ? 0 : CombCharacter::stereoSpread; }
} // namespace

void CombCharacter::Channel::prepare (double rate, int spread)
{
    const auto ratio = rate / tuningRate;
    // Room for the Hall scale (1.15) with 50 % to spare for the largest size.
    for (size_t k = 0; k < combFilters.size(); ++k)
        combFilters[k].line.prepare (static_cast<int> (std::floor ((CombCharacter::combs[k] + spread) * ratio * 1.15 * 1.5)) + 16);
    for (size_t k = 0; k < allpassStages.size(); ++k)
        allpassStages[k].line.prepare (static_cast<int> (std::floor ((CombCharacter::allpasses[k] + spread) * ratio)) + 12);
    early.prepare (static_cast<int> (std::floor (earlyLineSeconds * rate)) + 8);
    preDelay.prepare (static_cast<int> (std::floor (preDelaySeconds * rate)) + 8);
    clear();
}

void CombCharacter::Channel::clear() noexcept
{
    lowCut.reset();
    early.clear();
    preDelay.clear();
    for (auto& c : combFilters)
    {
        c.line.clear();
        c.damping.reset();
    }
    for (auto& a : allpassStages)
        a.line.clear();
}

bool CombCharacter::Channel::settle() noexcept
{
    bool settled = lowCut.settle();
    settled = early.settle() && settled;
    settled = preDelay.settle() && settled;
    for (auto& c : combFilters)
    {
        settled = c.line.settle() && settled;
        settled = c.damping.settle() && settled;
    }
    for (auto& a : allpassStages)
        settled = a.line.settle() && settled;
    return settled;
}

// The plain reading of the channel, sample by sample: the reference the stretches are held to,
// and the cheaper form for calls of a few samples.
NADREL_WIDE_BUILD void CombCharacter::Channel::process (float* samples, int numSamples, int preDelayLength_) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = lowCut.highpass (samples[i]);

        early.push (x);
        float reflections = 0.0f;
        for (size_t j = 0; j < earlyTaps.size(); ++j)
            reflections += earlyTaps[j].gain * early.at (tapLengths[j]);

        preDelay.push (x);
        const auto delayed = preDelay.at (preDelayLength_);

        float sum = 0.0f;
        for (auto& c : combFilters)
        {
            const auto out = c.line.cubic (c.delay);
            c.line.push (c.damping.lowpass (out) * c.feedback + delayed);
            sum += out;
        }

        auto y = combInputLevel * sum;
        for (auto& a : allpassStages)
            y = Allpass::step (a.line, y, a.line.at (a.length), allpassCoefficient);

        samples[i] = earlyLevel * reflections + y;
    }
}

// The eight combs' damping and feedback side by side, one comb per lane of a register of eight
// floats (lanes 0-3 in its lower half, 4-7 in its upper): every step the same arithmetic as a
// single comb's, so the channel sounds bit for bit as read comb by comb. Registers of eight pass
// only between functions forced inline, so their calling convention never matters.
#pragma GCC diagnostic ignored "-Wpsabi"
namespace
{

[[gnu::always_inline]] inline Octet load (const std::array<float, CombCharacter::maxStretch>& samples, int from) noexcept
{
    Octet x;
    __builtin_memcpy (&x, samples.data() + from, sizeof (x));
    return x;
}

[[gnu::always_inline]] inline void store (const Octet& x, std::array<float, CombCharacter::maxStretch>& samples, int from) noexcept
{
    __builtin_memcpy (samples.data() + from, &x, sizeof (x));
}

// OnePole::lowpass on eight states, then the comb's feedback and the pre-delayed input.
struct DampedCombs
{
    Octet g, s, feedback;

    [[gnu::always_inline]] Octet step (Octet read, float delayed) noexcept
    {
        const auto v = (read - s) * g;
        const auto y = s + v;
        s = flushTinyOctet (y + v);
        return y * feedback + delayed;
    }
};
} // namespace

void CombCharacter::Channel::processStretches (float* samples, int numSamples, int preDelayLength_, Stretch& space) noexcept
{
    if (WideBuild::enabled())
        processStretchesWide (samples, numSamples, preDelayLength_, space);
    else
        processStretchesBaseline (samples, numSamples, preDelayLength_, space);
}

void CombCharacter::Channel::processStretchesBaseline (float* samples, int numSamples, int preDelayLength_, Stretch& space) noexcept
{
    stretchesBody (samples, numSamples, preDelayLength_, space);
}

NADREL_WIDE_TARGET void CombCharacter::Channel::processStretchesWide (float* samples, int numSamples, int preDelayLength_, Stretch& space) noexcept
{
    stretchesBody (samples, numSamples, preDelayLength_, space);
}

// The taps of the n samples just pushed into the early line, summed from 0 in the taps' order,
// in runs over which no tap wraps around the line, eight samples at a time, the last few one by one.
[[gnu::always_inline]] inline void CombCharacter::Channel::earlyReflections (float* out, int n) noexcept
{
    const auto* line = early.samples();
    const auto mask = early.wrapMask();
    for (int done = 0; done < n;)
    {
        std::array<const float*, earlyTaps.size()> taps;
        auto run = n - done;
        for (size_t j = 0; j < taps.size(); ++j)
        {
            const auto from = (early.writePosition() - n + done + 1 - tapLengths[j]) & mask;
            taps[j] = line + from;
            run = std::min (run, mask + 1 - from);
        }
        int i = 0;
        for (; i + 8 <= run; i += 8)
        {
            Octet sum {};
            for (size_t j = 0; j < taps.size(); ++j)
            {
                Octet x;
                __builtin_memcpy (&x, taps[j] + i, sizeof (x));
                sum += earlyTaps[j].gain * x;
            }
            __builtin_memcpy (out + done + i, &sum, sizeof (sum));
        }
        for (; i < run; ++i)
        {
            float sum = 0.0f;
            for (size_t j = 0; j < taps.size(); ++j)
                sum += earlyTaps[j].gain * taps[j][i];
            out[done + i] = sum;
        }
        done += run;
    }
}

// The channel over stretches in which no read reaches a sample written inside the stretch:
// each stage runs over the whole stretch before the next (the low cut, the early taps and the
// pre-delay, the comb reads, their sum, the combs' recursions side by side, the allpasses),
// every sample getting the arithmetic it gets sample by sample, in the same order.
[[gnu::always_inline]] inline void CombCharacter::Channel::stretchesBody (float* samples, int numSamples, int preDelayLength_,
                                                                         Stretch& space) noexcept
{
    DampedCombs damped;
    for (size_t k = 0; k < combFilters.size(); ++k)
    {
        damped.g[k] = combFilters[k].damping.g;
        damped.s[k] = combFilters[k].damping.s;
        damped.feedback[k] = combFilters[k].feedback;
    }
    auto& lines = space.combLines;

    for (int done = 0; done < numSamples;)
    {
        const auto n = std::min (numSamples - done, stretchLimit);
        auto* io = samples + done;
        done += n;

        auto cut = lowCut; // a local copy stays in a register
        for (int i = 0; i < n; ++i)
            io[i] = cut.highpass (io[i]);
        lowCut = cut;
        early.push (io, n);
        preDelay.push (io, n);

        auto* reflections = space.reflections.data();
        earlyReflections (reflections, n);
        preDelay.recent (space.delayed.data(), n, preDelayLength_);

        for (size_t k = 0; k < combFilters.size(); ++k)
            combFilters[k].line.cubicAhead (lines[k].data(), n, combFilters[k].delay);

        // Eight samples at a time: the sum from 0 in the combs' order, then the recursions with
        // the eight reads turned into one register per sample (the working space is a whole
        // number of eights; what lies past the stretch is never used).
        auto* diffused = space.diffused.data();
        for (int i = 0; i < n; i += 8)
        {
            std::array<Octet, 8> m { load (lines[0], i), load (lines[1], i), load (lines[2], i), load (lines[3], i),
                                     load (lines[4], i), load (lines[5], i), load (lines[6], i), load (lines[7], i) };
            auto sum = Octet {} + m[0] + m[1] + m[2] + m[3] + m[4] + m[5] + m[6] + m[7];
            sum *= combInputLevel;
            __builtin_memcpy (diffused + i, &sum, sizeof (sum));

            transposeOctets (m);
            const auto* delayed = space.delayed.data() + i;
            if (n - i >= 8)
                for (size_t j = 0; j < 8; ++j)
                    m[j] = damped.step (m[j], delayed[j]);
            else
                for (size_t j = 0; j < static_cast<size_t> (n - i); ++j)
                    m[j] = damped.step (m[j], delayed[j]);
            transposeOctets (m);
            store (m[0], lines[0], i), store (m[1], lines[1], i), store (m[2], lines[2], i), store (m[3], lines[3], i);
            store (m[4], lines[4], i), store (m[5], lines[5], i), store (m[6], lines[6], i), store (m[7], lines[7], i);
        }
        for (size_t k = 0; k < combFilters.size(); ++k)
            combFilters[k].line.push (lines[k].data(), n);

        for (auto& a : allpassStages)
            a.line.allpass (diffused, n, allpassCoefficient, a.length);

        for (int i = 0; i < n; ++i)
            io[i] = earlyLevel * reflections[i] + diffused[i];
    }

    for (size_t k = 0; k < combFilters.size(); ++k)
        combFilters[k].damping.s = damped.s[k];
}

void CombCharacter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (size_t ch = 0; ch < channels.size(); ++ch)
        channels[ch].prepare (sampleRate, spreadOf (ch));
    updateCoefficients();
}

void CombCharacter::setParameters (int newSizeClass, float size01, float dampingHz)
{
    sizeClass = newSizeClass;
    if (glides.setTargets (size01, dampingHz))
        updateCoefficients();
}

void CombCharacter::reset()
{
    for (auto& c : channels)
        c.clear();
    glides.jumpToTargets();
    updateCoefficients();
}

void CombCharacter::updateCoefficients()
{
    static constexpr std::array<float, 3> roomScale { 0.55f, 0.8f, 1.15f };

    const auto cls = static_cast<size_t> (ReverbCharDetail::clampSizeClass (sizeClass));
    const auto& s = ReverbCharDetail::tuning[cls];
    const auto z = glides.size.value();
    const auto fs = static_cast<float> (sampleRate);

    const auto lengthFactor = ReverbCharDetail::lengthScale (s, z) / ReverbCharDetail::lengthScale (s, 0.45f)
                              * roomScale[cls] * static_cast<float> (sampleRate / tuningRate);
    const auto decay = ReverbCharDetail::decayTime (s, z) * ReverbCharDetail::rtMulComb[cls];
    const auto earlyScale = 0.5f + 0.35f * static_cast<float> (cls);

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        auto& c = channels[ch];
        const auto spread = spreadOf (ch);

        for (size_t k = 0; k < combs.size(); ++k)
        {
            auto& comb = c.combFilters[k];
            comb.length = std::max (2.0f, static_cast<float> (combs[k] + spread) * lengthFactor);
            comb.delay = RingBuffer::SplitDelay::of (comb.length);
            comb.feedback = std::pow (10.0f, -3.0f * (comb.length / fs) / decay);
            comb.damping.setCutoff (glides.damping.value() * s.dampingScale, fs);
        }
        c.lowCut.setCutoff (s.lowCutHz, fs);

        // The diffusing allpasses stay put whatever the size: only the combs carry the room.
        for (size_t k = 0; k < allpasses.size(); ++k)
            c.allpassStages[k].length = std::max (1, static_cast<int> ((allpasses[k] + spread) * sampleRate / tuningRate));

        for (size_t j = 0; j < earlyTaps.size(); ++j)
        {
            const auto offset = ch == 0 ? 0.0f : earlyTaps[j].rightOffsetMs;
            const auto ms = static_cast<double> (earlyTaps[j].timeMs * earlyScale + offset);
            c.tapLengths[j] = std::max (1, static_cast<int> (std::floor (ms / 1000.0 * sampleRate)));
        }
    }

    preDelayLength = std::max (1, static_cast<int> (std::floor (static_cast<double> (s.earlyDelayMs) / 1000.0 * sampleRate)));

    // A stretch reads each comb at least one sample before the stretch began, and reads the
    // early line and the pre-delay after pushing the whole stretch (nothing it needs may be
    // overwritten yet).
    for (auto& c : channels)
    {
        auto limit = std::min ({ maxStretch, c.early.size() - *std::max_element (c.tapLengths.begin(), c.tapLengths.end()),
                                 c.preDelay.size() - preDelayLength });
        for (const auto& comb : c.combFilters)
            limit = std::min (limit, comb.delay.whole - 1);
        c.stretchLimit = std::max (1, limit);
    }
}

bool CombCharacter::settle() noexcept
{
    const auto leftSettled = channels[0].settle();
    return channels[1].settle() && leftSettled;
}

void CombCharacter::advanceSilently (int numSamples)
{
    if (numSamples > 0 && glides.advance (numSamples, sampleRate))
        updateCoefficients();
}

void CombCharacter::process (float* left, float* right, int numSamples)
{
    if (numSamples <= 0)
        return;

    if (glides.advance (numSamples, sampleRate))
        updateCoefficients();

    // The channels share nothing inside the engine, so each runs its whole block in turn.
    if (numSamples >= stretchesFrom)
        return processInStretches (left, right, numSamples);
    channels[0].process (left, numSamples, preDelayLength);
    channels[1].process (right, numSamples, preDelayLength);
}

// Apart, so that one-sample calls pay nothing for it.
[[gnu::noinline]] void CombCharacter::processInStretches (float* left, float* right, int numSamples) noexcept
{
    channels[0].processStretches (left, numSamples, preDelayLength, work);
    channels[1].processStretches (right, numSamples, preDelayLength, work);
}

float CombCharacter::combLength (int channel, int comb) const noexcept
{
    return channels[static_cast<size_t> (channel)].combFilters[static_cast<size_t> (comb)].length;
}

int CombCharacter::allpassLength (int channel, int allpass) const noexcept
{
    return channels[static_cast<size_t> (channel)].allpassStages[static_cast<size_t> (allpass)].length;
}
