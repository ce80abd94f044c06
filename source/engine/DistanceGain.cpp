#include "engine/DistanceGain.h"

#include "dsp/FlushTiny.h"
#include "dsp/LevelMath.h"
#include "dsp/WideBuild.h"

#include <juce_audio_basics/juce_audio_basics.h>

// Eight lanes in the AVX2 build, inlined throughout: see dsp/Octets.h.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// At full distance: 4 dB quieter, 9 dB less above the tone split, and up to 6 dB more
// while an attack stands 12 dB or more above the track's recent level.
constexpr float overallLossDb = 4.0f;
constexpr float highBandLossDb = 9.0f;
constexpr float attackLossDb = 6.0f;
constexpr float attackRangeDb = 12.0f;

constexpr float transientFloorDb = -100.0f;
constexpr float transientOffset = 0.000000001f;

// The visible distance fades in between -66 and -54 dB of track level: a silent track
// cannot be heard moving, so the editor should not draw it moving.
constexpr float presenceFloorDb = -120.0f;
constexpr float quietestPresentDb = -66.0f;
constexpr float presenceRangeDb = 12.0f;

// Gains at or below -100 dB count as silence.
constexpr float silentGainDb = -100.0f;

using Floats = LevelMath::Floats;
using SimdLanes::broadcast;
using SimdLanes::select;
using SimdLanes::splat;

// The level arithmetic below takes eight samples (Octet, in the AVX2 build), four (Floats) or
// one (float), with the same bits.

// How much of the distance is visible for the track's level (0 at -66 dB, 1 from -54 dB).
// A track clearly inside or outside that range needs no logarithm: the margins are far
// larger than any rounding, so the result is the same.
template <typename F>
[[gnu::always_inline]] inline F presenceOf (F level) noexcept
{
    const auto present = level >= splat<F> (0.0021f); // -53.6 dB
    const auto absent = level <= splat<F> (0.00049f); // -66.2 dB
    auto presence = select (present, splat<F> (1.0f), splat<F> (0.0f));
    if (! SimdLanes::all (present | absent))
    {
        const auto presenceDb = LevelMath::gainToDb (level, presenceFloorDb) - quietestPresentDb;
        const auto fraction = presenceDb / presenceRangeDb;
        const auto limited = select (fraction < splat<F> (0.0f), splat<F> (0.0f), select (splat<F> (1.0f) < fraction, splat<F> (1.0f), fraction));
        presence = select (present | absent, presence, limited);
    }
    return presence;
}

// How far an attack stands out, 0 to 1: the fast envelope's level above the slow one's,
// 12 dB counting as 1. Above the -100 dB floors that difference is the level of their ratio,
// one logarithm instead of two; a fast envelope not above the slow one is no attack at all.
template <typename F>
[[gnu::always_inline]] inline F attackOf (F fast, F slow) noexcept
{
    const auto a = fast + transientOffset;
    const auto b = slow + transientOffset;

    constexpr float aboveFloor = 1.0001e-5f; // -99.999 dB
    const auto clear = b > splat<F> (aboveFloor);
    auto difference = LevelMath::gainToDb (a / b, 0.0f);
    if (! SimdLanes::all (clear))
        difference = select (clear, difference, LevelMath::gainToDb (a, transientFloorDb) - LevelMath::gainToDb (b, transientFloorDb));

    const auto limited = select (splat<F> (attackRangeDb) < difference, splat<F> (attackRangeDb), difference) / attackRangeDb;
    return select (a <= b, splat<F> (0.0f), limited);
}

// The envelopes of four or eight samples (each a register of presence, fast, slow), lane by
// lane into one register per envelope.
[[gnu::always_inline]] inline void envelopeColumns (const Floats* rows, Floats& presence, Floats& fast, Floats& slow) noexcept
{
    const auto ab01 = __builtin_shufflevector (rows[0], rows[1], 0, 4, 1, 5);
    const auto cd01 = __builtin_shufflevector (rows[2], rows[3], 0, 4, 1, 5);
    const auto ab2 = __builtin_shufflevector (rows[0], rows[1], 2, 6, 3, 7);
    const auto cd2 = __builtin_shufflevector (rows[2], rows[3], 2, 6, 3, 7);
    presence = __builtin_shufflevector (ab01, cd01, 0, 1, 4, 5);
    fast = __builtin_shufflevector (ab01, cd01, 2, 3, 6, 7);
    slow = __builtin_shufflevector (ab2, cd2, 0, 1, 4, 5);
}

[[gnu::always_inline]] inline void envelopeColumns (const Floats* rows, Octet& presence, Octet& fast, Octet& slow) noexcept
{
    Floats p[2], f[2], s[2];
    envelopeColumns (rows, p[0], f[0], s[0]);
    envelopeColumns (rows + 4, p[1], f[1], s[1]);
    presence = __builtin_shufflevector (p[0], p[1], 0, 1, 2, 3, 4, 5, 6, 7);
    fast = __builtin_shufflevector (f[0], f[1], 0, 1, 2, 3, 4, 5, 6, 7);
    slow = __builtin_shufflevector (s[0], s[1], 0, 1, 2, 3, 4, 5, 6, 7);
}

// A sample's gains away from the front (distance d > 0), and how much of d is visible.
template <typename F>
struct Away
{
    F high, overall, seen;
};

template <typename F>
[[gnu::always_inline]] inline Away<F> awayGains (F d, F fast, F slow, F presenceLevel) noexcept
{
    const auto attack = attackOf (fast, slow);
    return { LevelMath::dbToGain (-highBandLossDb * d, silentGainDb),
             LevelMath::dbToGain (-overallLossDb * d - attackLossDb * d * attack, silentGainDb), presenceOf (presenceLevel) * d };
}
} // namespace

void DistanceGain::prepare (double sampleRate) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    for (auto& split : toneSplit)
        split.setCutoff (juce::jmin (0.45f * fs, toneSplitHz), fs);
    fastTransient.setTimes (0.0005f, 0.060f, fs);
    slowTransient.setTimes (0.020f, 0.060f, fs);
    presence.setTimes (0.001f, 0.300f, fs);
}

void DistanceGain::reset() noexcept
{
    for (auto& split : toneSplit)
        split.reset();
    fastTransient.reset();
    slowTransient.reset();
    presence.reset();
    highBandGain = overallGain = 1.0f;
}

float DistanceGain::process (float* const* channels, int numChannels, const float* distance, int n) noexcept
{
    if (n <= piece) // one piece (every call of a small host buffer): straight to its build
        return WideBuild::enabled() ? processPieceWide (channels, numChannels, distance, n) : processPieceBaseline (channels, numChannels, distance, n);
    return processPieces (channels, numChannels, distance, n);
}

float DistanceGain::processPieces (float* const* channels, int numChannels, const float* distance, int n) noexcept
{
    float visible = 0.0f;
    for (int done = 0; done < n; done += piece)
    {
        const std::array<float*, 2> at { channels[0] + done, numChannels > 1 ? channels[1] + done : nullptr };
        const auto count = juce::jmin (piece, n - done);
        const auto pieceVisible = WideBuild::enabled() ? processPieceWide (at.data(), numChannels, distance + done, count)
                                                       : processPieceBaseline (at.data(), numChannels, distance + done, count);
        visible = juce::jmax (visible, pieceVisible);
    }
    return visible;
}

template <int fixedLength, typename Wide>
[[gnu::always_inline]] inline float DistanceGain::processPiece (float* const* channels, int numChannels, const float* distance,
                                                               int variableLength) noexcept
{
    const auto n = fixedLength > 0 ? fixedLength : variableLength;
    const auto used = juce::jlimit (0, 2, numChannels);
    const auto count = static_cast<size_t> (n);

    // The track's peak across the channels.
    std::array<float, piece> peaks;
    if (used == 2)
        for (size_t i = 0; i < count; ++i)
            peaks[i] = juce::jmax (juce::jmax (0.0f, std::abs (channels[0][i])), std::abs (channels[1][i]));
    else if (used == 1)
        for (size_t i = 0; i < count; ++i)
            peaks[i] = juce::jmax (0.0f, std::abs (channels[0][i]));
    else
        std::fill (peaks.begin(), peaks.begin() + n, 0.0f);

    // The three envelopes follow it sample after sample, side by side in the lanes of one
    // register (presence, fast, slow): each lane takes the same steps as one follower alone.
    // Padded to whole groups of four, so that the gains below read whole registers.
    constexpr size_t padded = piece + 8;
    alignas (16) std::array<Floats, padded> followed;
    {
        const Floats rise { presence.rise, fastTransient.rise, slowTransient.rise, 0.0f };
        const Floats fall { presence.fall, fastTransient.fall, slowTransient.fall, 0.0f };
        Floats envelopes { presence.envelope, fastTransient.envelope, slowTransient.envelope, 0.0f };
        for (size_t i = 0; i < count; ++i)
        {
            const auto r = broadcast (peaks[i]);
            const auto c = select (r <= envelopes, fall, rise);
            envelopes = r + (envelopes - r) * c;
            followed[i] = envelopes;
        }
        presence.envelope = envelopes[0];
        fastTransient.envelope = envelopes[1];
        slowTransient.envelope = envelopes[2];
        for (size_t i = count; i % SimdLanes::lanesOf<Wide> != 0; ++i)
            followed[i] = broadcast (0.0f);
    }

    // Each sample's gains, Wide (four or eight lanes) at a time. Standing in front (no voice,
    // the usual case) they are exactly 1 and nothing is visible, whatever the levels say.
    constexpr int width = SimdLanes::lanesOf<Wide>;
    alignas (32) std::array<float, padded> high, overall;
    auto visible = splat<Wide> (0.0f);
    const auto alone = n % width == 1 ? n - 1 : n; // a last one alone takes one lane's arithmetic, not all of them
    if (alone < n)
    {
        const auto index = static_cast<size_t> (alone);
        const auto d = distance[alone];
        high[index] = overall[index] = 1.0f;
        if (d > 0.0f)
        {
            const auto& levels = followed[index];
            const auto gains = awayGains (d, levels[1], levels[2], levels[0]);
            high[index] = gains.high;
            overall[index] = gains.overall;
            visible[0] = juce::jmax (visible[0], gains.seen);
        }
    }
    for (int i = 0; i < alone; i += width)
    {
        const auto index = static_cast<size_t> (i);
        Wide d;
        if (i + width <= alone)
        {
            __builtin_memcpy (&d, distance + i, sizeof (d));
        }
        else
        {
            d = splat<Wide> (0.0f);
            for (int k = 0; k < alone - i; ++k)
                d[k] = distance[i + k];
        }
        const auto away = d > splat<Wide> (0.0f);
        if (! SimdLanes::any (away))
        {
            const auto unity = splat<Wide> (1.0f);
            __builtin_memcpy (high.data() + index, &unity, sizeof (unity));
            __builtin_memcpy (overall.data() + index, &unity, sizeof (unity));
            continue;
        }

        Wide presenceLevels, fastLevels, slowLevels;
        envelopeColumns (followed.data() + index, presenceLevels, fastLevels, slowLevels);
        const auto gains = awayGains (d, fastLevels, slowLevels, presenceLevels);
        const auto h = select (away, gains.high, splat<Wide> (1.0f));
        const auto o = select (away, gains.overall, splat<Wide> (1.0f));
        __builtin_memcpy (high.data() + index, &h, sizeof (h));
        __builtin_memcpy (overall.data() + index, &o, sizeof (o));
        visible = select (away & (visible < gains.seen), gains.seen, visible);
    }

    // The tone split, two channels side by side in the lanes of one register, sample after
    // sample; then the gains, several samples at a time.
    alignas (16) std::array<std::array<float, piece>, 2> lows;
    if (used == 2)
    {
        const Floats g { toneSplit[0].g, toneSplit[1].g, 0.0f, 0.0f };
        Floats state { toneSplit[0].s, toneSplit[1].s, 0.0f, 0.0f };
        const auto* left = channels[0];
        const auto* right = channels[1];
        // Lanes 0 and 1 carry the two channels; what lanes 2 and 3 hold does not matter.
        auto split = [&state, &g, &lows] (size_t i, Floats x) {
            const auto v = (x - state) * g;
            const auto low = state + v;
            state = flushTinyLanes (low + v);
            lows[0][i] = low[0];
            lows[1][i] = low[1];
        };
        size_t i = 0;
        for (; i + 4 <= count; i += 4)
        {
            Floats l, r;
            __builtin_memcpy (&l, left + i, sizeof (l));
            __builtin_memcpy (&r, right + i, sizeof (r));
            const auto first = __builtin_shufflevector (l, r, 0, 4, 1, 5);
            const auto second = __builtin_shufflevector (l, r, 2, 6, 3, 7);
            split (i, first);
            split (i + 1, __builtin_shufflevector (first, first, 2, 3, -1, -1));
            split (i + 2, second);
            split (i + 3, __builtin_shufflevector (second, second, 2, 3, -1, -1));
        }
        for (; i < count; ++i)
            split (i, __builtin_shufflevector (broadcast (left[i]), broadcast (right[i]), 0, 4, -1, -1));
        toneSplit[0].s = state[0];
        toneSplit[1].s = state[1];
    }
    else if (used == 1)
    {
        auto split = toneSplit[0];
        const auto* samples = channels[0];
        for (size_t i = 0; i < count; ++i)
            lows[0][i] = split.lowpass (samples[i]);
        toneSplit[0] = split;
    }
    for (size_t ch = 0; ch < static_cast<size_t> (used); ++ch)
    {
        auto* samples = channels[ch];
        const auto* low = lows[ch].data();
        for (size_t i = 0; i < count; ++i)
            samples[i] = (low[i] + (samples[i] - low[i]) * high[i]) * overall[i];
    }

    if (n > 0)
    {
        highBandGain = high[count - 1];
        overallGain = overall[count - 1];
    }
    auto seen = 0.0f;
    for (int k = 0; k < width; ++k)
        seen = juce::jmax (seen, visible[k]);
    return seen;
}

float DistanceGain::processPieceBaseline (float* const* channels, int numChannels, const float* distance, int n) noexcept
{
    return n == 1 ? processPiece<1, Floats> (channels, numChannels, distance, n) : processLongPieceBaseline (channels, numChannels, distance, n);
}

NADREL_WIDE_TARGET float DistanceGain::processPieceWide (float* const* channels, int numChannels, const float* distance, int n) noexcept
{
    return n == 1 ? processPiece<1, Octet> (channels, numChannels, distance, n) : processLongPieceWide (channels, numChannels, distance, n);
}

[[gnu::noinline]] float DistanceGain::processLongPieceBaseline (float* const* channels, int numChannels, const float* distance, int n) noexcept
{
    return processPiece<0, Floats> (channels, numChannels, distance, n);
}

NADREL_WIDE_TARGET [[gnu::noinline]] float DistanceGain::processLongPieceWide (float* const* channels, int numChannels, const float* distance,
                                                                              int n) noexcept
{
    return processPiece<0, Octet> (channels, numChannels, distance, n);
}

bool DistanceGain::settle() noexcept
{
    bool settled = toneSplit[0].settle();
    settled = toneSplit[1].settle() && settled;
    for (auto* follower : { &fastTransient, &slowTransient, &presence })
        settled = follower->settle() && settled;
    return settled;
}
