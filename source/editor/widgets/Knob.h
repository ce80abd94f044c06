#pragma once

#include "engine/Format.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class StateManager;

namespace Widgets
{
// The rotary control of every continuous parameter: a caption, a dial and a value read-out.
// Drag (fine with Shift or Ctrl/Command), wheel, arrow keys, double-click or Alt-click to reset,
// typed entry on the read-out. Every edit is an undo step and a host gesture; changes from
// elsewhere (automation, the partner focus knob) show as a short cyan flash by the caption.
class Knob : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    enum class Style
    {
        small,
        medium,
        large
    };

    struct Config
    {
        const char* paramId = "";
        juce::String label;
        Format::Unit unit = Format::Unit::percent;
        Style style = Style::small;
        int size = 60; // the width the layout gives the knob; drawing reads the real width
        juce::String tooltip;
        // When fromOrigin is set the value arc starts at this plain value instead of the dial's start.
        float origin = 0.0f;
        bool fromOrigin = false;
        // Applied to every value the knob itself sets, after snapping to the parameter's grid.
        std::function<float (float)> constrain;
    };

    // Pixel sizes of one style, measured from the knob's top edge and centre line.
    struct Geometry
    {
        float dialSize;
        float captionHeight;
        float dialTop;
        float arcRadius;
        float trackThickness;
        float valueArcThickness;
        float bodyDiameter;
        float bodyOutlineThickness;
        float pointerFrom;
        float pointerTo;
        float pointerThickness;
        float readoutTop;
        float readoutHeight;
        float captionSize;
        float captionTracking;
        juce::Colour captionColour;
        float readoutSize;
        juce::Colour valueArcColour;
    };
    static Geometry geometry (Style style);

    // Milliseconds on a steady clock; only differences matter.
    using Clock = std::function<double()>;

    Knob (juce::AudioProcessorValueTreeState& parameters, StateManager& state, Config config);
    ~Knob() override;

    // A locked knob shows the reason as its tooltip, draws dimmed without a value arc and takes
    // no input. While locked it shows the provider's value (a plain value) when there is one.
    void setLocked (bool shouldBeLocked, juce::String reason);
    void setLockedValueProvider (std::function<float()> provider);
    bool isLocked() const noexcept { return locked; }

    void showEditor();
    void commitEditor();

    // The time source behind undo grouping and the flash; tests and offline renders set their own.
    void setClock (Clock clock);

    const Config& getConfig() const noexcept { return config; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void timerCallback() override;

private:
    bool inReadout (juce::Point<float> position) const;
    bool inHoverZone (juce::Point<float> position) const;
    void updateHover (juce::Point<float> position);

    // The plain value a normalised position lands on: the parameter's grid, then the constraint.
    float snapped (float normalised) const;
    // The user's own edit as one host gesture, after an undo step when asked for one. A value
    // the parameter already has records nothing, so a knob at its end stop leaves no empty step.
    void setByUser (float plain, bool newUndoStep);
    void resetToDefault();
    // Wheel and arrow keys: a burst of small moves is one undo step.
    void nudge (float normalisedStep);
    void endDrag();

    void parameterChanged();
    float shownValue() const;
    // The editor reports no more Return, Escape or focus loss.
    void silenceEditor();
    // Removes the editor at once (never from inside its own callbacks).
    void discardEditor();
    // From inside the editor's callbacks: it stops reporting now and goes on the next message.
    void closeEditorLater();

    double now() const { return clock(); }

    juce::RangedAudioParameter& parameter;
    StateManager& state;
    const Config config;
    const Geometry shape;
    Clock clock;
    std::function<float()> lockedValue;
    juce::ParameterAttachment attachment;

    bool locked = false;
    bool hovered = false;
    bool dragging = false;
    bool dragMoved = false;       // this drag has changed the value (and recorded its undo step)
    float dragStart = 0.0f;       // normalised
    float dragAccumulator = 0.0f; // normalised travel since dragStart, kept inside the range
    int lastDragOffset = 0;       // pixels
    // Far in the past: the first wheel step is an undo step of its own, and nothing flashes.
    double ownChangeTime = -1.0e12;
    double externalChangeTime = -1.0e12;

    std::unique_ptr<juce::TextEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace Widgets
