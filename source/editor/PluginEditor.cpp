/*
 * Implements the plugin window. The constructor builds every control from the processor's
 * parameters and state manager, parents them to a Content component kept at the fixed design size
 * and scaled by one transform, and starts a 16 ms timer. Each tick pulls peaks and readings from
 * the processor, runs the meter ballistics and applies the Auto locks. Every sixth frame it also
 * refreshes the preset and character text. State-manager changes arrive in updateFromState, which
 * redoes visibility, scale and layout only when the panel, the scale or an unsized window needs
 * it.
 */
#include "editor/PluginEditor.h"

#include "editor/EditorChrome.h"
#include "editor/EditorLayout.h"
#include "editor/EditorTexts.h"
#include "editor/KnobConfigs.h"
#include "editor/look/FocusRing.h"
#include "editor/look/Fonts.h"
#include "editor/look/Icons.h"
#include "editor/look/Logo.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "engine/PluginProcessor.h"
#include "engine/Readings.h"
#include "state/Settings.h"
#include "state/StateManager.h"

#include <algorithm>

namespace
{
namespace C = Tokens::Colour;
using KnobConfigs::Knob;

const char* const characterNames[] = { "Classic", "Cirrus", "Halo", "Cumulus", "Stratus", "Nimbus" };

// Reads the parameter's current plain (not normalised) value from the tree's atomic. The ID must
// exist, since the returned pointer is dereferenced directly.
float rawValue (NadrelProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Width of a caption in the bold 10-point font, used to size the AUTO and AUTO GAIN chips and to
// let EditorLayout fit the meters.
float labelWidth (const juce::String& text) { return Widgets::textWidth (Fonts::bold (10.0f, 0.06f), text); }
} // namespace

// Members are built in header declaration order, so lookAndFeel and content exist before any
// control is made. Each knob takes its caption, unit, size and tooltip from KnobConfigs::make.
NadrelEditor::NadrelEditor (NadrelProcessor& p)
    : juce::AudioProcessorEditor (p),
      processor (p),
      state (p.stateManager),
      content (*this),
      prevPreset (Icons::chevronLeft(), "Previous preset"),
      presetBox (C::bgDisplay),
      nextPreset (Icons::chevronRight(), "Next preset"),
      abSwitch (p.stateManager),
      undoButton (Icons::undo(), "Undo"),
      redoButton (Icons::redo(), "Redo"),
      bypassButton (p.parameters),
      menuButton (Icons::menu(), "Menu"),
      graph (p, p.stateManager),
      attackKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::attack, p.parameters)),
      releaseKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::release, p.parameters)),
      carveKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::carve, p.parameters)),
      thresholdKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::threshold, p.parameters)),
      thresholdAutoChip (p.parameters, p.stateManager, "thresholdAuto", "AUTO", EditorTexts::thresholdAuto),
      focusLowKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::focusLow, p.parameters)),
      focusHighKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::focusHigh, p.parameters)),
      depthKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::depth, p.parameters)),
      reverbTypeKeys (p.parameters, p.stateManager, "reverbType", { "ROOM", "CHAMBER", "HALL" }, { 46, 60, 42 }),
      characterBox (C::bgDisplay),
      amountKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::amount, p.parameters)),
      sizeKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::size, p.parameters)),
      preDelayKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::preDelay, p.parameters)),
      dampingKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::damping, p.parameters)),
      mixKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::mix, p.parameters)),
      outputKnob (p.parameters, p.stateManager, KnobConfigs::make (Knob::output, p.parameters)),
      autoGainChip (p.parameters, p.stateManager, "autoGain", "AUTO GAIN", EditorTexts::autoGain),
      inputMeter ("IN"),
      outputMeter ("OUT"),
      advancedLink ("ADVANCED", 11.0f, C::textSecondary, Widgets::TextLink::Style::plain)
{
    // Set on both the editor and content, so every control parented to content picks it up.
    setLookAndFeel (&lookAndFeel);
    content.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (content);

    // tooltips, titles and actions
    for (auto* c : { &prevPreset, &nextPreset })
        c->setTooltip (EditorTexts::presets);
    presetBox.setTooltip (EditorTexts::presets);
    abSwitch.setTitle ("A/B compare");
    abSwitch.setTooltip (EditorTexts::abSwitch);
    undoButton.setTooltip (EditorTexts::undoRedo);
    redoButton.setTooltip (EditorTexts::undoRedo);
    bypassButton.setTooltip (EditorTexts::bypass);
    menuButton.setTooltip (EditorTexts::menu);
    reverbTypeKeys.setTitle ("Reverb type");
    reverbTypeKeys.setTooltip (EditorTexts::reverbType);
    characterBox.setTooltip (EditorTexts::character);
    inputMeter.setTooltip (EditorTexts::meters);
    outputMeter.setTooltip (EditorTexts::meters);
    advancedLink.setTooltip (EditorTexts::advanced);
    // Gives each lockable knob the processor's live auto value to use while its Auto switch holds
    // it locked.
    thresholdKnob.setLockedValueProvider ([this] { return processor.autoThresholdDb.load(); });
    outputKnob.setLockedValueProvider ([this] { return processor.autoGainDb.load(); });

    prevPreset.onClick = [this] { stepPreset (-1); };
    nextPreset.onClick = [this] { stepPreset (+1); };
    presetBox.onClick = [this] { showPresetMenu(); };
    undoButton.onClick = [this] { state.undo(); };
    // Polled rather than pushed: the buttons are repainted on each state change and every sixth
    // frame, so their enabled look follows the stacks.
    undoButton.enabledWhen = [this] { return ! state.getUndoStack().empty(); };
    redoButton.onClick = [this] { state.redo(); };
    redoButton.enabledWhen = [this] { return ! state.getRedoStack().empty(); };
    // The bypass label can change width, and layout measures it to place the bypass, undo, redo
    // and A/B controls.
    bypassButton.onChange = [this] { layout(); };
    menuButton.onClick = [this] { showMainMenu(); };
    // Only flips the state manager's flag; the panel opens or closes in updateFromState when the
    // state manager reports the change.
    advancedLink.onClick = [this] { state.setAdvancedOpen (! state.isAdvancedOpen()); };
    characterBox.onClick = [this] { showCharacterMenu(); };

    // These stay visible at all times. The seven advanced-panel controls below start hidden, and
    // updateFromState shows or hides them with the panel.
    for (auto* c : std::initializer_list<juce::Component*> { &prevPreset, &presetBox, &nextPreset, &abSwitch, &undoButton,
                                                             &redoButton, &bypassButton, &menuButton, &graph, &attackKnob,
                                                             &releaseKnob, &carveKnob, &depthKnob, &reverbTypeKeys, &amountKnob,
                                                             &mixKnob, &outputKnob, &autoGainChip, &inputMeter, &outputMeter,
                                                             &advancedLink })
        content.addAndMakeVisible (c);
    for (auto* c : std::initializer_list<juce::Component*> { &thresholdKnob, &thresholdAutoChip, &focusLowKnob, &focusHighKnob,
                                                             &sizeKnob, &preDelayKnob, &dampingKnob })
        content.addChildComponent (c);
    content.addAndMakeVisible (characterBox);

    // Filled once here; after that, tick refreshes it every sixth frame, so host changes to
    // reverbCharacter show within about 0.1 s.
    updateCharacterText();
    logo = Logo::create (Logo::svgText());

    // The peaks held since the instance started (or since another editor last looked) are
    // stale: this window shows what happens from its opening on.
    Readings::take (processor.sidechainLevelDb, -120.0f);
    Readings::take (processor.duckPeak, 0.0f);
    Readings::take (processor.inputPeak, 0.0f);
    Readings::take (processor.outputPeak, 0.0f);

    // Passing true lets presses on every nested child reach the clearer; the destructor removes it
    // again.
    content.addMouseListener (&focusMarkClearer, true);
    state.addChangeListener (this);

    // The editor still has zero width here, which forces the first sizing, scaling and layout.
    updateFromState();
    // Roughly 60 frames a second; stopOwnClock stops this timer when another caller drives tick.
    startTimer (16);
}

NadrelEditor::~NadrelEditor()
{
    // The dialog is closed and the timer stopped before anything else. The tooltip window and both
    // components then stop pointing at lookAndFeel before any member is destroyed.
    dialog.close();
    stopTimer();
    content.removeMouseListener (&focusMarkClearer);
    state.removeChangeListener (this);
    content.showTooltips (false, lookAndFeel);
    content.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

// Content keeps the unscaled design size; the transform set in updateFromState maps it onto the
// window.
void NadrelEditor::resized()
{
    content.setBounds (0, 0, EditorLayout::designWidth, EditorLayout::designHeight (advancedOpen));
    layout();
}

// Coordinates are in the 720-wide design space, not window pixels. Items whose positions depend on
// measured text widths get them from EditorLayout; the rest are fixed.
void NadrelEditor::layout()
{
    using Widgets::place;

    place (prevPreset, 156.6f, 5.5f, 24.0f, 24.0f);
    place (presetBox, 184.6f, 5.5f, 156.0f, 24.0f);
    place (nextPreset, 344.6f, 5.5f, 24.0f, 24.0f);
    place (menuButton, 684.0f, 5.5f, 24.0f, 24.0f);

    // Bypass, undo, redo and A/B positions are all derived from the bypass label's measured width.
    const auto header = EditorLayout::header (Widgets::textWidth (Fonts::bold (11.0f, 0.06f), bypassButton.getLabel()));
    place (bypassButton, header.bypassX, 5.5f, header.bypassWidth, 24.0f);
    place (undoButton, header.undoX, 5.5f, 24.0f, 24.0f);
    place (redoButton, header.redoX, 5.5f, 24.0f, 24.0f);
    place (abSwitch, header.abX, 4.5f, 58.0f, 26.0f);

    place (graph, 16.0f, 44.0f, 420.0f, 194.0f);
    place (attackKnob, 16.0f, 265.0f, 60.0f, 68.0f);
    place (releaseKnob, 92.0f, 265.0f, 60.0f, 68.0f);
    place (carveKnob, 168.0f, 265.0f, 60.0f, 68.0f);
    place (thresholdKnob, 16.0f, 378.0f, 72.0f, 68.0f);
    // The chip is the AUTO caption's width plus 35 design units, rounded to whole units.
    place (thresholdAutoChip, 96.0f, 400.0f, (float) juce::roundToInt (labelWidth ("AUTO") + 35.0f), 24.0f);
    place (focusLowKnob, 172.0f, 378.0f, 80.0f, 68.0f);
    place (focusHighKnob, 260.0f, 378.0f, 80.0f, 68.0f);
    place (depthKnob, 530.5f, 60.5f, 112.0f, 161.0f);
    place (reverbTypeKeys, 469.0f, 284.0f, 148.0f, 28.0f);
    place (characterBox, 469.0f, 341.0f, 148.0f, 28.0f);
    place (amountKnob, 633.0f, 265.0f, 64.0f, 84.0f);
    place (sizeKnob, 469.0f, 389.0f, 64.0f, 84.0f);
    place (preDelayKnob, 541.0f, 389.0f, 64.0f, 84.0f);
    place (dampingKnob, 613.0f, 389.0f, 64.0f, 84.0f);

    // footerTop depends on advancedOpen, so the whole footer moves down when the panel opens.
    const auto f = EditorLayout::footerTop (advancedOpen);
    const auto footer = EditorLayout::footer (labelWidth ("AUTO GAIN"), labelWidth ("IN"), labelWidth ("OUT"),
                                              Widgets::textWidth (EditorChrome::makerFont(), EditorChrome::makerName),
                                              Widgets::textWidth (Fonts::bold (11.0f, 0.06f), "ADVANCED"));
    // Stored for Content::paint, which draws the divider, logo and maker name at these positions.
    dividerX = footer.dividerX;
    logoX = footer.logoX;
    makerWidth = footer.makerWidth;

    place (mixKnob, 16.0f, f + 0.5f, 56.0f, 68.0f);
    place (outputKnob, 84.0f, f + 0.5f, 56.0f, 68.0f);
    place (autoGainChip, 152.0f, f + 22.5f, footer.autoGainWidth, 24.0f);
    place (inputMeter, footer.inputMeterX, f + 5.5f, footer.inputMeterWidth, 58.0f);
    place (outputMeter, footer.outputMeterX, f + 5.5f, footer.outputMeterWidth, 58.0f);
    place (advancedLink, footer.advancedLinkX, f + 22.5f, footer.advancedLinkWidth, 24.0f);
}

// The high-resolution millisecond counter in seconds, which is the unit tick expects.
void NadrelEditor::timerCallback() { tick (juce::Time::getMillisecondCounterHiRes() * 0.001); }

void NadrelEditor::changeListenerCallback (juce::ChangeBroadcaster*) { updateFromState(); }

// After this, the knobs read lastTick in milliseconds as their clock, so their flashes and undo
// grouping follow the time passed to tick.
void NadrelEditor::stopOwnClock()
{
    stopTimer();
    for (auto* knob : { &attackKnob, &releaseKnob, &carveKnob, &thresholdKnob, &focusLowKnob, &focusHighKnob, &depthKnob,
                        &amountKnob, &sizeKnob, &preDelayKnob, &dampingKnob, &mixKnob, &outputKnob })
        knob->setClock ([this] { return lastTick * 1000.0; });
}

void NadrelEditor::tick (double now)
{
    lastTick = now;
    graph.update (now);

    const std::tuple<Widgets::Meter*, MeterBallistics*, std::atomic<float>*> meters[] = {
        { &inputMeter, &inputBallistics, &processor.inputPeak },
        { &outputMeter, &outputBallistics, &processor.outputPeak },
    };
    for (auto [meter, ballistics, reading] : meters)
    {
        // The peak published since the last frame (0 when none) becomes level, held peak and clip
        // flag, which the meter draws.
        ballistics->update (Readings::take (*reading, 0.0f), now);
        meter->setReading (ballistics->levelDb, ballistics->peakDb, ballistics->clippedNow);
    }

    // Locks are re-read from the parameters on every frame rather than on state changes, so a
    // switch the host moves shows within one frame.
    applyLocks();

    // Text and undo/redo state refresh at a sixth of the frame rate (frames 6, 12, 18..., about
    // every 96 ms with the 16 ms timer).
    if (++frameCounter % 6 == 0)
    {
        refreshPresetText();
        updateCharacterText();
        undoButton.repaint();
        redoButton.repaint();
    }
}

// A switch counts as on above 0.5. A locked knob is repainted on every frame because its shown
// value comes from the processor's auto value, which moves without any parameter change. The
// threshold knob is repainted only while visible, since it lives in the advanced panel.
void NadrelEditor::applyLocks()
{
    const auto autoGainOn = rawValue (processor, "autoGain") > 0.5f;
    const auto thresholdAutoOn = rawValue (processor, "thresholdAuto") > 0.5f;
    outputKnob.setLocked (autoGainOn, EditorTexts::outputLocked);
    thresholdKnob.setLocked (thresholdAutoOn, EditorTexts::thresholdLocked);
    if (autoGainOn)
        outputKnob.repaint();
    if (thresholdAutoOn && thresholdKnob.isVisible())
        thresholdKnob.repaint();
}

// Geometry is rebuilt only when the panel state or the scale has changed, or when the window has
// no width yet.
void NadrelEditor::updateFromState()
{
    const auto open = state.isAdvancedOpen();
    const auto snapped = (float) Settings::windowScale (state.getSettings());

    // A tolerance of 0.001 keeps float rounding of an unchanged scale setting from resizing the
    // window.
    if (open != advancedOpen || std::abs (snapped - scale) > 0.001f || getWidth() == 0)
    {
        advancedOpen = open;
        for (auto* c : std::initializer_list<juce::Component*> { &thresholdKnob, &thresholdAutoChip, &focusLowKnob, &focusHighKnob,
                                                                 &sizeKnob, &preDelayKnob, &dampingKnob })
            c->setVisible (open);

        advancedLink.setLinkColour (open ? C::cyan : C::textSecondary);
        advancedLink.setIcon (open ? &Icons::caretUp() : &Icons::caretDown());
        advancedLink.repaint();

        scale = snapped;
        // One uniform scale maps the whole design surface. setBounds then keeps the window's
        // position and gives it the matching size from EditorLayout.
        content.setTransform (juce::AffineTransform::scale (scale));
        const auto size = EditorLayout::windowSize (scale, advancedOpen);
        setBounds (getX(), getY(), size.x, size.y);
        content.setBounds (0, 0, EditorLayout::designWidth, EditorLayout::designHeight (advancedOpen));
        layout();
        content.repaint();
    }

    // Runs on every change, not only geometry ones, because tooltip visibility and the preset name
    // can change on their own.
    content.showTooltips (Settings::tooltipsShown (state.getSettings()), lookAndFeel);
    refreshPresetText();
    undoButton.repaint();
    redoButton.repaint();
}

void NadrelEditor::refreshPresetText()
{
    auto text = state.getPresetName();
    if (state.isPresetModified())
        text << " *";
    presetBox.setText (text, C::cyan, C::lineSubtle);
}

void NadrelEditor::updateCharacterText()
{
    // The float value is truncated and clamped: 2.0 selects Halo, and anything above 5 shows
    // Nimbus.
    const auto index = std::clamp ((int) rawValue (processor, "reverbCharacter"), 0, 5);
    characterBox.setText (juce::String (characterNames[index]).toUpperCase(), C::cyan, C::lineSubtle);
}

// Wraps in both directions: with 4 presets, index 0 and direction -1 gives (0 - 1 + 4) % 4 = 3.
// When no preset is current (index below 0), either arrow loads the first.
void NadrelEditor::stepPreset (int direction)
{
    const auto count = (int) state.getPresets().size();
    if (count == 0)
        return;
    const auto index = state.getPresetIndex();
    state.loadPreset (index < 0 ? 0 : (index + direction + count) % count);
}

//==============================================================================
NadrelEditor::Content::Content (NadrelEditor& owner)
    : editor (owner)
{
}

NadrelEditor::Content::~Content() = default;

// Creates the tooltip window on first need with a 600 ms delay and destroys it when tooltips are
// turned off. Repeated calls with the same flag do nothing, and its look-and-feel is detached
// before reset.
void NadrelEditor::Content::showTooltips (bool shown, juce::LookAndFeel& tooltipLook)
{
    if (shown && tooltipWindow == nullptr)
    {
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 600);
        tooltipWindow->setLookAndFeel (&tooltipLook);
    }
    else if (! shown && tooltipWindow != nullptr)
    {
        tooltipWindow->setLookAndFeel (nullptr);
        tooltipWindow.reset();
    }
}

// The chrome needs the footer positions from the last layout, so layout must run before the first
// paint.
void NadrelEditor::Content::paint (juce::Graphics& g)
{
    EditorChrome::Geometry geometry;
    geometry.width = (float) getWidth();
    geometry.height = (float) getHeight();
    geometry.dividerX = editor.dividerX;
    geometry.logoX = editor.logoX;
    geometry.makerWidth = editor.makerWidth;
    geometry.advancedOpen = editor.advancedOpen;
    EditorChrome::paint (g, geometry, editor.logo.get());
}

// Draws the keyboard-focus ring above every child, only for a focused descendant that is showing
// and wants a ring. The control stores the ring's rectangle and radius as properties in its own
// coordinates. They are converted to content coordinates and grown by 2.5 on each side, with a
// radius 2 larger.
void NadrelEditor::Content::paintOverChildren (juce::Graphics& g)
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || ! isParentOf (focused) || ! Widgets::showsFocusRing (*focused) || ! focused->isShowing())
        return;
    const auto& ring = focused->getProperties();
    // A control that has not stored ringW gets no ring.
    if (! ring.contains ("ringW"))
        return;
    auto read = [&ring] (const char* key) { return (float) (double) ring.getWithDefault (key, 0.0); };
    const auto origin = getLocalPoint (focused, juce::Point<float> (read ("ringX"), read ("ringY")));
    g.setColour (C::cyan);
    g.drawRoundedRectangle (origin.x - 2.5f, origin.y - 2.5f, std::max (0.0f, read ("ringW") + 5.0f),
                            std::max (0.0f, read ("ringH") + 5.0f), read ("ringR") + 2.0f, 1.0f);
}

bool NadrelEditor::Content::keyPressed (const juce::KeyPress& key)
{
    // Matches Z by the typed character (any case) or by the key code, since modifiers can change
    // or suppress the character.
    const auto isZ = juce::String::charToString (key.getTextCharacter()).equalsIgnoreCase ("z")
                     || key.getKeyCode() == 'Z' || key.getKeyCode() == 'z';
    const auto mods = key.getModifiers();
    // Command-Z undoes and Command-Shift-Z redoes; only these keys are consumed, and every other
    // key passes on.
    if (isZ && mods.isCommandDown())
    {
        if (mods.isShiftDown())
            editor.state.redo();
        else
            editor.state.undo();
        return true;
    }
    return false;
}

// Walks from the pressed component up through its parents, clearing any kbFocus mark and telling
// Widgets::noteFocus that the focus now counts as set by a mouse click.
void NadrelEditor::FocusMarkClearer::mouseDown (const juce::MouseEvent& event)
{
    auto clear = [] (juce::Component& c) {
        if ((bool) c.getProperties().getWithDefault ("kbFocus", false))
        {
            c.getProperties().set ("kbFocus", false);
            Widgets::noteFocus (c, juce::Component::focusChangedByMouseClick);
        }
    };
    for (auto* c = event.originalComponent; c != nullptr; c = c->getParentComponent())
        clear (*c);

    // A press beside the focused control (on the panel, a caption, a meter) leaves the focus
    // where it is, as JUCE keeps it inside the content: its ring goes all the same.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && event.originalComponent != nullptr
        && Widgets::focusRingHost (*event.originalComponent).isParentOf (focused))
        clear (*focused);
}
