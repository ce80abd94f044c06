#pragma once

#include "reverb/CombCharacter.h"
#include "reverb/NadrelReverb.h"
#include "reverb/NadrelReverbClassic.h"
#include "reverb/PlateCharacter.h"
#include "reverb/VelvetCharacter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

// Runs the selected reverb character on the processor's reverb send, in place. Owns every
// engine; switches between characters and size classes without clicks (fade out, clear
// the new engine, fade in) and evens out their loudness with a per-character trim.
class ReverbCharacters
{
public:
    enum Character
    {
        classic,
        cirrus,
        halo,
        cumulus,
        stratus,
        nimbus,
        numCharacters
    };

    static constexpr int numSizeClasses = 3;

    // Loudness trims in decibels by character and size class (Room, Chamber, Hall).
    static constexpr std::array<std::array<float, numSizeClasses>, numCharacters> levelDb { {
        { 0.0f, 0.0f, 0.0f },
        { 6.7f, 7.2f, 8.36f },
        { 0.09f, -0.37f, -1.82f },
        { 15.11f, 13.52f, 13.8f },
        { 5.26f, 8.94f, 7.86f },
        { -1.61f, -3.57f, -2.1f },
    } };

    static constexpr double fadeSeconds = 0.02;

    // Processor construction: the engines share the room response (and what they make of it).
    void setRoomResponse (int sizeClass, const SharedBuffer& response, double responseSampleRate);
    void setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& response, double responseSampleRate)
    {
        setRoomResponse (sizeClass, shareCopyOf (response), responseSampleRate);
    }

    // Call handOff once with the current parameters before the first prepare.
    void prepare (double sampleRate, int blockSize);

    // Stops the Nimbus builder thread (waiting up to 4 s); true when it stopped in time.
    bool releaseResources();

    // The processor's reset: the requested character and size class take effect at once.
    void reset();

    // Once per processing call, before its sub-blocks. size 0 to 1, damping in hertz.
    void handOff (int character, int sizeClass, float size, float dampingHz) noexcept;

    // One sub-block of the send, replaced in place by the reverb; right is null for a mono
    // track (the output then comes back on the left channel alone).
    void processSubBlock (float* left, float* right, int numSamples) noexcept;

    // The steps the two calls above are made of.
    void engineSetParameters (int sizeClass) noexcept;
    void applyAndReset() noexcept;
    void run (float* left, float* right, int numSamples) noexcept;

    int currentCharacter() const noexcept { return current; }
    int currentSizeClass() const noexcept { return currentSize; }
    int requestedCharacter() const noexcept { return requested; }
    int requestedSizeClass() const noexcept { return requestedSize; }
    float levelGain() const noexcept { return level; }
    float fadeGain() const noexcept { return fade; }
    bool isSwitching() const noexcept { return fadingOut || switchPending || fade < 1.0f; }

    // True while the current engine rests: its tail has rung out and its input is silent, so
    // it is not run (see processChunk).
    bool isResting() const noexcept { return resting; }

    // Resting is on by default; off, every engine always runs (for comparisons).
    void setSilenceShortcut (bool enabled) noexcept { shortcutEnabled = enabled; }

    // True when the character that plays is the one asked for and, for Nimbus, its response
    // for the current request is loaded and nothing newer is being built. A host fades in
    // when that happens; an offline render waits for it, so it always sounds the same.
    bool isSettled() const noexcept;

    NadrelReverbClassic& classicEngine() noexcept { return classicReverb; }
    NadrelReverb& haloEngine() noexcept { return haloReverb; }
    VelvetCharacter& nimbusEngine() noexcept { return velvet; }

private:
    template <int fixedLength>
    void processChunk (float* left, float* right, int variableLength) noexcept;
    void applyFade (float* left, float* right, int n) noexcept;
    // Smoothstep: the gain leaves and reaches its ends with zero slope.
    float fadeGainNow() const noexcept { return level * fade * fade * (3.0f - 2.0f * fade); }
    void watchForRest (bool silentInput, const float* left, const float* right, int n) noexcept;
    bool settleEngine() noexcept;
    int quietBeforeSettling() const noexcept { return static_cast<int> (0.2 * sampleRate); }
    void advanceEngineSilently (int n) noexcept;
    void publishNimbusRequest (int sizeClass) noexcept;
    bool nimbusWaitsForItsResponse() const noexcept;

    NadrelReverbClassic classicReverb;
    NadrelReverb haloReverb;
    PlateCharacter cirrusPlate { 1 };
    PlateCharacter stratusPlate { 2 };
    CombCharacter cumulusCombs;
    VelvetCharacter velvet;
    int nimbusSizeClass = 0;
    VelvetRequest published { -1, 0.0f, 0.0f }; // the last request handed to the builder (none yet)
    float nimbusLowCutHz = ReverbCharDetail::tuning[0].lowCutHz;

    double sampleRate = 48000.0;
    int blockSize = 1;
    int requested = classic;
    int current = classic;
    int requestedSize = 0;
    int currentSize = 0;
    float size = 0.45f;
    float damping = 6500.0f;
    float level = 1.0f;
    float fade = 1.0f;
    float fadeStep = 1.0f / static_cast<float> (fadeSeconds * 48000.0);
    bool fadingOut = false;
    bool switchPending = false;
    std::vector<float> scratch = std::vector<float> (1, 0.0f);

    // Silence: samples of silent input through which the engine's output stayed below the
    // rung-out threshold, and whether the engine rests.
    int quietSamples = 0;
    bool resting = false;
    bool shortcutEnabled = true;
};
