#include "editor/widgets/Knob.h"

#include "editor/look/Arcs.h"
#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/Clickable.h"
#include "state/StateManager.h"

#include <algorithm>
#include <cmath>

namespace Widgets
{
namespace
{
namespace C = Tokens::Colour;

constexpr float dialStart = -0.75f * juce::MathConstants<float>::pi; // seven o'clock; 0 points up
constexpr float dialSweep = 1.5f * juce::MathConstants<float>::pi;

constexpr float pixelsForFullRange = 200.0f;
constexpr float fineFactor = 0.1f;
constexpr float wheelScale = 0.15f;
constexpr float arrowStep = 0.01f;
constexpr float fineArrowStep = 0.001f;
constexpr double undoGroupingMs = 600.0;   // wheel and arrow moves closer than this share an undo step
constexpr double ownChangeQuietMs = 301.0; // a change this soon after our own is taken as ours
constexpr double flashMs = 1200.0;
constexpr double flashTimerStopMs = 1300.0;
constexpr int flashTimerIntervalMs = 250;
constexpr float lockedOpacity = 0.4f;
constexpr float flashDotSize = 4.0f;
constexpr int minimumEditorWidth = 72;

double steadyMilliseconds() { return juce::Time::getMillisecondCounterHiRes(); }

float angleFor (float normalised)
{
    return dialStart + juce::jlimit (0.0f, 1.0f, normalised) * dialSweep;
}

juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angle)
{
    return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
}

bool isFine (const juce::ModifierKeys& mods) { return mods.isShiftDown() || mods.isCommandDown(); }

// Visible all the way up, in a window that is not minimised. Unlike Component::isShowing, a
// knob drawn without any window (offscreen renders, tests) counts as shown; a knob of the
// closed advanced panel does not.
bool isDisplayed (const juce::Component& component)
{
    const juce::Component* top = &component;
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        top = c;
    }
    if (auto* peer = top->getPeer())
        return ! peer->isMinimised();
    return true;
}
} // namespace

Knob::Geometry Knob::geometry (Style style)
{
    if (style == Style::large)
        return { 112.0f, 14.0f, 18.0f, 48.0f, 2.0f, 4.0f, 76.0f, 1.0f, 14.0f, 34.0f, 3.0f,
                 134.0f, 27.0f, 11.0f, 0.08f, C::textPrimary, 22.0f, C::magenta };

    // small and medium scale one drawing with the dial: u is a 51st of its size
    const auto dial = style == Style::medium ? 48.0f : 32.0f;
    const auto u = dial / 51.0f;
    return { dial, 13.0f, 17.0f, 23.0f * u, 2.0f * u, 3.0f * u, 36.0f * u, u, 6.0f * u, 15.0f * u, 2.0f * u,
             style == Style::medium ? 69.0f : 53.0f, 15.0f, 10.0f, 0.04f, C::textSecondary, 12.0f, C::cyan };
}

Knob::Knob (juce::AudioProcessorValueTreeState& parameters, StateManager& stateManager, Config configuration)
    : parameter (parameterFor (parameters, configuration.paramId)),
      state (stateManager),
      config (std::move (configuration)),
      shape (geometry (config.style)),
      clock (steadyMilliseconds),
      attachment (parameter, [this] (float) { parameterChanged(); })
{
    setTooltip (config.tooltip);
    setTitle (config.label);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

Knob::~Knob()
{
    stopTimer();
    discardEditor();
    if (dragging)
        attachment.endGesture(); // the host must not be left inside a gesture
}

void Knob::setClock (Clock newClock) { clock = newClock != nullptr ? std::move (newClock) : Clock (steadyMilliseconds); }

void Knob::setLockedValueProvider (std::function<float()> provider)
{
    lockedValue = std::move (provider);
    repaint();
}

void Knob::setLocked (bool shouldBeLocked, juce::String reason)
{
    if (shouldBeLocked)
    {
        discardEditor();
        // a lock that arrives mid-drag (the host switched Auto on) must still close the gesture
        if (dragging)
            endDrag();
    }
    locked = shouldBeLocked;
    setTooltip (locked ? reason : config.tooltip);
    setMouseCursor (locked ? juce::MouseCursor::ParentCursor : juce::MouseCursor::UpDownResizeCursor);
    repaint();
}

//==============================================================================
bool Knob::inReadout (juce::Point<float> p) const
{
    return p.x >= 0.0f && p.x < (float) getWidth() && p.y >= shape.readoutTop
        && p.y < shape.readoutTop + shape.readoutHeight;
}

bool Knob::inHoverZone (juce::Point<float> p) const
{
    const auto side = shape.dialSize + 8.0f;
    return juce::Rectangle<float> (((float) getWidth() - shape.dialSize) / 2.0f - 4.0f, shape.captionHeight, side, side)
        .contains (p);
}

void Knob::updateHover (juce::Point<float> position)
{
    const auto nowHovered = inHoverZone (position);
    if (nowHovered != hovered)
    {
        hovered = nowHovered;
        repaint();
    }
    if (locked)
        setMouseCursor (juce::MouseCursor::ParentCursor);
    else
        setMouseCursor (inReadout (position) ? juce::MouseCursor::IBeamCursor : juce::MouseCursor::UpDownResizeCursor);
}

void Knob::mouseMove (const juce::MouseEvent& event) { updateHover (event.position); }
void Knob::mouseEnter (const juce::MouseEvent& event) { updateHover (event.position); }

void Knob::mouseExit (const juce::MouseEvent&)
{
    if (hovered)
    {
        hovered = false;
        repaint();
    }
}

void Knob::mouseDown (const juce::MouseEvent& event)
{
    if (locked)
        return;
    if (dragging) // a release we never saw
        endDrag();
    dragMoved = false;

    if (event.mods.isAltDown())
    {
        resetToDefault();
        return;
    }
    if (inReadout (event.position))
        return; // the release may open the text editor

    attachment.beginGesture();
    dragging = true;
    dragStart = parameter.getValue();
    dragAccumulator = 0.0f;
    lastDragOffset = 0;
    ownChangeTime = now();
    repaint();
}

void Knob::mouseDrag (const juce::MouseEvent& event)
{
    if (! dragging || locked)
        return;

    const auto offset = juce::roundToInt (event.position.y - event.mouseDownPosition.y);
    const auto step = (float) (offset - lastDragOffset) / -pixelsForFullRange * (isFine (event.mods) ? fineFactor : 1.0f);
    lastDragOffset = offset;

    // The travel is kept inside the range: after overshooting an end, the first move back
    // turns the knob at once.
    const auto dragged = juce::jlimit (0.0f, 1.0f, dragStart + dragAccumulator + step);
    dragAccumulator = dragged - dragStart;

    const auto plain = snapped (dragged);
    ownChangeTime = now();
    if (parameter.convertTo0to1 (plain) != parameter.getValue())
    {
        if (! dragMoved) // a click that never turns the knob leaves the history alone
            state.beginUserChange();
        dragMoved = true;
        attachment.setValueAsPartOfGesture (plain);
    }

    // Held back by the constraint: start again from where the knob stands, so that pulling
    // further against the limit does not store up travel that must be unwound first.
    if (config.constrain != nullptr && std::abs (parameter.getValue() - dragged) > 0.01f)
    {
        dragStart = parameter.getValue();
        dragAccumulator = 0.0f;
    }
}

void Knob::mouseUp (const juce::MouseEvent& event)
{
    if (locked)
        return;
    if (dragging)
    {
        endDrag();
        return;
    }
    if (inReadout (event.position) && ! event.mods.isAltDown() && event.getNumberOfClicks() == 1)
        showEditor();
}

void Knob::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (locked || inReadout (event.position))
        return;
    if (dragging) // the second press began a drag; the reset is a gesture of its own
        endDrag();
    resetToDefault();
}

void Knob::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (locked)
        return;
    auto delta = std::abs (wheel.deltaY) > std::abs (wheel.deltaX) ? wheel.deltaY : -wheel.deltaX;
    if (std::abs (delta) < 1.0e-6f)
        return;
    if (wheel.isReversed)
        delta = -delta;
    nudge (delta * wheelScale * (isFine (event.mods) ? fineFactor : 1.0f));
}

bool Knob::keyPressed (const juce::KeyPress& key)
{
    if (locked)
        return false;
    const auto code = key.getKeyCode();
    const auto step = key.getModifiers().isShiftDown() ? fineArrowStep : arrowStep;
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::rightKey)
        nudge (step);
    else if (code == juce::KeyPress::downKey || code == juce::KeyPress::leftKey)
        nudge (-step);
    else if (code == juce::KeyPress::returnKey)
        showEditor();
    else
        return false;
    return true;
}

void Knob::focusGained (FocusChangeType cause) { noteFocus (*this, cause); }
void Knob::focusLost (FocusChangeType) { noteFocus (*this, focusChangedDirectly); }

//==============================================================================
float Knob::snapped (float normalised) const
{
    const auto plain = parameter.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
    return config.constrain != nullptr ? config.constrain (plain) : plain;
}

void Knob::setByUser (float plain, bool newUndoStep)
{
    if (parameter.convertTo0to1 (plain) == parameter.getValue())
        return;
    if (newUndoStep)
        state.beginUserChange();
    ownChangeTime = now(); // before the change, whose notification must know it as ours
    attachment.setValueAsCompleteGesture (plain);
}

void Knob::resetToDefault() { setByUser (snapped (parameter.getDefaultValue()), true); }

void Knob::nudge (float normalisedStep)
{
    setByUser (snapped (parameter.getValue() + normalisedStep), now() - ownChangeTime > undoGroupingMs);
}

void Knob::endDrag()
{
    attachment.endGesture();
    dragging = false;
    repaint();
}

void Knob::parameterChanged()
{
    repaint();
    // Automation, the partner focus knob or another window moved us: flash. Undo, presets and
    // slots do not count, nor does the echo of our own change.
    if (dragging || now() - ownChangeTime < ownChangeQuietMs || state.isApplying() || ! isDisplayed (*this))
        return;
    externalChangeTime = now();
    if (! isTimerRunning())
        startTimer (flashTimerIntervalMs);
}

void Knob::timerCallback()
{
    repaint();
    if (now() - externalChangeTime > flashTimerStopMs)
        stopTimer();
}

//==============================================================================
void Knob::showEditor()
{
    if (locked)
        return;
    discardEditor();

    editor = std::make_unique<juce::TextEditor>();
    auto& field = *editor;
    const auto large = config.style == Style::large;
    field.setFont (Fonts::mono (large ? 22.0f : 12.0f));
    field.setJustification (juce::Justification::centred);
    field.setText (Format::value (config.unit, parameter.convertFrom0to1 (parameter.getValue())), false);
    const auto width = std::max (minimumEditorWidth, getWidth());
    const juce::Rectangle<int> area ((getWidth() - width) / 2, juce::roundToInt (shape.readoutTop) - 2, width, large ? 31 : 19);
    field.onReturnKey = [this] { commitEditor(); };
    field.onFocusLost = [this] { commitEditor(); };
    field.onEscapeKey = [this] { closeEditorLater(); };
    // The field is wider and lower than the read-out it replaces (72 px for a 56 px knob, 2 px
    // past the bottom), so inside the knob its outline would be cut off. It sits in the knob's
    // parent instead, exactly over the read-out.
    if (auto* host = getParentComponent())
    {
        field.setBounds (area + getPosition());
        field.setTransform (getTransform());
        host->addAndMakeVisible (field);
    }
    else
    {
        field.setBounds (area);
        addAndMakeVisible (field);
    }
    field.grabKeyboardFocus();
    field.selectAll();
    repaint();
}

void Knob::commitEditor()
{
    if (editor == nullptr)
        return;
    float typed = 0.0f;
    if (! locked && Format::parse (config.unit, editor->getText(), typed))
    {
        const auto& range = parameter.getNormalisableRange();
        setByUser (snapped (parameter.convertTo0to1 (juce::jlimit (range.start, range.end, typed))), true);
    }
    closeEditorLater();
}

void Knob::silenceEditor()
{
    editor->onReturnKey = nullptr;
    editor->onFocusLost = nullptr;
    editor->onEscapeKey = nullptr;
}

void Knob::discardEditor()
{
    if (editor == nullptr)
        return;
    silenceEditor();
    editor.reset();
    repaint();
}

void Knob::closeEditorLater()
{
    if (editor == nullptr)
        return;
    // Return followed by the focus loss that the deletion causes must not commit twice.
    silenceEditor();
    juce::MessageManager::callAsync ([knob = SafePointer<Knob> (this), closing = editor.get()]
    {
        // only the editor this was posted for: a new one may have opened since
        if (knob != nullptr && knob->editor.get() == closing)
            knob->discardEditor();
    });
}

//==============================================================================
float Knob::shownValue() const
{
    if (locked && lockedValue != nullptr)
        return lockedValue();
    return parameter.convertFrom0to1 (parameter.getValue());
}

void Knob::resized() {}

void Knob::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto width = (float) getWidth();
    const auto opacity = locked ? lockedOpacity : 1.0f;

    const auto captionFont = Fonts::bold (shape.captionSize, shape.captionTracking);
    drawText (g, config.label, captionFont, shape.captionColour.withMultipliedAlpha (opacity),
              { 0.0f, 0.0f, width, shape.captionHeight }, juce::Justification::centred);

    if (now() - externalChangeTime < flashMs)
    {
        g.setColour (C::cyan);
        g.fillEllipse (width / 2.0f + textWidth (captionFont, config.label) / 2.0f + 4.0f,
                       config.style == Style::large ? 5.0f : 4.5f, flashDotSize, flashDotSize);
    }

    const auto value = shownValue();
    const auto angle = angleFor (parameter.convertTo0to1 (value));
    const juce::Point<float> centre (width / 2.0f, shape.dialTop + shape.dialSize / 2.0f);

    if (locked)
        g.beginTransparencyLayer (opacity);

    strokeArc (g, centre, shape.arcRadius, dialStart, dialStart + dialSweep, shape.trackThickness, C::lineStrong);
    if (! locked)
    {
        const auto from = config.fromOrigin ? angleFor (parameter.convertTo0to1 (config.origin)) : dialStart;
        strokeArc (g, centre, shape.arcRadius, from, angle, shape.valueArcThickness, shape.valueArcColour);
    }

    const auto body = juce::Rectangle<float> (shape.bodyDiameter, shape.bodyDiameter).withCentre (centre);
    g.setColour (hovered && ! locked ? C::bgHover : C::bgRaised);
    g.fillEllipse (body);
    g.setColour (C::lineSubtle);
    g.drawEllipse (body, shape.bodyOutlineThickness);

    const auto inner = onCircle (centre, shape.pointerFrom, angle);
    const auto outer = onCircle (centre, shape.pointerTo, angle);
    const auto dot = juce::Rectangle<float> (shape.pointerThickness, shape.pointerThickness);
    g.setColour (C::textPrimary);
    g.drawLine ({ inner, outer }, shape.pointerThickness);
    g.fillEllipse (dot.withCentre (inner));
    g.fillEllipse (dot.withCentre (outer));

    if (locked)
        g.endTransparencyLayer();

    if (showsFocusRing (*this) && ! locked)
    {
        const auto half = shape.valueArcThickness / 2.0f + shape.arcRadius;
        drawFocusRing (*this, juce::Rectangle<float> (2.0f * half, 2.0f * half).withCentre (centre), half);
    }

    if (editor == nullptr)
        drawText (g, Format::value (config.unit, value), Fonts::mono (shape.readoutSize),
                  (dragging ? C::cyan : C::textPrimary).withMultipliedAlpha (opacity),
                  { 0.0f, shape.readoutTop, width, shape.readoutHeight }, juce::Justification::centred);
}
} // namespace Widgets
