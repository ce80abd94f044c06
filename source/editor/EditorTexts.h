/*
 * Holds the editor's fixed tooltip strings and its two lock reasons as compile-time constants in
 * one namespace. KnobConfigs pairs the knob texts with their table rows. The editor hands the rest
 * to header buttons, chips, meters and the advanced link. The two ...Locked texts go to the output
 * and threshold knobs on every frame, along with their current lock state.
 */
#pragma once

// The editor's fixed tooltips and lock reasons, in one place so they read as one voice.
namespace EditorTexts
{
// Shared by the previous and next arrows and the preset box. The star it mentions is the " *" that
// refreshPresetText appends while the state manager reports the preset as modified.
inline constexpr const char* presets = "Load, save or rename presets. A star means the preset was changed.";
inline constexpr const char* abSwitch = "Compare two settings. Click A or B to switch.";
inline constexpr const char* undoRedo = "Undo or redo the last change.";
inline constexpr const char* bypass = "Turns Nadrel off and on smoothly, without pops.";
inline constexpr const char* menu = "Window size, tooltips on or off, version and website.";
inline constexpr const char* attack = "How fast the track steps back when the sidechain starts.";
inline constexpr const char* release = "How fast the track comes forward again when the sidechain stops.";
inline constexpr const char* carve =
    "Makes a gap for the sidechain: lowers the track only in the frequencies the sidechain is using right now.";
inline constexpr const char* threshold = "How loud the sidechain must get before the track steps back.";
inline constexpr const char* thresholdAuto =
    "Sets the threshold intelligently: it listens to the sidechain and adjusts itself to its level.";
// The promise to stay below High is kept by FocusBand::constrainLow. KnobConfigs installs it as
// this knob's constrain function, and it reads the current focusHigh value each time it runs.
inline constexpr const char* focusLow =
    "Lowest sidechain frequency that triggers the nadrel. Raise it to ignore bass and rumble. Always stays below High.";
// Kept in the same way by FocusBand::constrainHigh, which reads the current focusLow value.
inline constexpr const char* focusHigh =
    "Highest sidechain frequency that triggers the nadrel. Lower it to ignore breaths and cymbals. Always stays above Low.";
inline constexpr const char* depth = "How many steps back the track takes while the sidechain plays.";
inline constexpr const char* reverbType =
    "The kind of room the track steps into. Room is small, Chamber is dense and warm, Hall is big and open.";
inline constexpr const char* character = "Reverb character. Classic is the original Nadrel reverb. The clouds are alternative "
                                         "reverb algorithms, from bright (Cirrus) to dark (Nimbus).";
// Used by the knob bound to the reverbLevel parameter, which is captioned AMOUNT.
inline constexpr const char* amount = "How much reverb the track gets when it has stepped all the way back. Depth decides how "
                                      "much of it you hear. Reverb only comes in while the sidechain plays.";
inline constexpr const char* size = "Room size. A bigger room has a longer tail.";
inline constexpr const char* preDelay = "Gap between the track and its reverb. A longer gap keeps the track clear and close.";
inline constexpr const char* damping = "Softens the highs in the reverb tail. Lower values make the room sound darker.";
inline constexpr const char* mix = "Blends the processed track with the original. 100 % is the full effect.";
inline constexpr const char* output = "Sets the final level of the track.";
inline constexpr const char* autoGain = "Keeps the overall level the same as without Nadrel, so you can compare fairly.";
// Set on both the input and the output meter.
inline constexpr const char* meters = "Input and output level. The white line holds the last peak.";
inline constexpr const char* advanced = "Show or hide the trigger and reverb settings.";

// Passed to the output knob on every frame, together with whether the autoGain parameter is above
// 0.5.
inline constexpr const char* outputLocked =
    "Auto Gain is on, so the level is set for you. Turn Auto Gain off to set Output by hand.";
// Passed to the threshold knob on every frame, together with whether the thresholdAuto parameter
// is above 0.5.
inline constexpr const char* thresholdLocked =
    "Auto is on, so the threshold follows the sidechain level. Turn Auto off to set it by hand.";
} // namespace EditorTexts
