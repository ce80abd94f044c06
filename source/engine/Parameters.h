#pragma once

#include "engine/Format.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The nineteen host-automatable parameters, written down once as data. The layout, the
// renderer's parameter list and the tests all read this table.
namespace ParamLayout
{
enum class Kind
{
    floating,
    choice,
    boolean
};

enum class Mapping
{
    linear,
    logarithmic
};

struct Definition
{
    const char* id;
    const char* name;
    Kind kind;
    float minimum;
    float maximum;
    float step; // linear: interval; logarithmic: snapping grid (0 = continuous)
    Mapping mapping;
    float defaultValue; // plain units; for choices the index, for bools 0 or 1
    Format::Unit unit;
    int versionHint;
    const char* choices; // '|'-separated names for choice parameters
};

inline constexpr int numParameters = 19;

// Layout order, which is also the processor's parameter order.
extern const std::array<Definition, numParameters> definitions;

// Index of an ID in the table, or -1.
int indexOf (juce::StringRef id);

juce::StringArray choiceNames (const Definition& definition);

// The three-function range used by the logarithmic parameters: s · (e / s)^p.
juce::NormalisableRange<float> logarithmicRange (float start, float end, float snapInterval);

juce::AudioProcessorValueTreeState::ParameterLayout create();
} // namespace ParamLayout

// Parameter IDs as constants, so a typo is a compile error rather than a silent null.
namespace ParamId
{
inline constexpr const char* depth = "depth";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* mix = "mix";
inline constexpr const char* output = "output";
inline constexpr const char* threshold = "threshold";
inline constexpr const char* focusLow = "focusLow";
inline constexpr const char* focusHigh = "focusHigh";
inline constexpr const char* reverbType = "reverbType";
inline constexpr const char* reverbSize = "reverbSize";
inline constexpr const char* preDelay = "preDelay";
inline constexpr const char* damping = "damping";
inline constexpr const char* reverbLevel = "reverbLevel";
inline constexpr const char* bypass = "bypass";
inline constexpr const char* listen = "listen";
inline constexpr const char* autoGain = "autoGain";
inline constexpr const char* carve = "carve";
inline constexpr const char* thresholdAuto = "thresholdAuto";
inline constexpr const char* reverbCharacter = "reverbCharacter";
} // namespace ParamId
