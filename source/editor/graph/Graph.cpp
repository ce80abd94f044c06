#include "editor/graph/Graph.h"

#include "editor/graph/GraphScales.h"
#include "editor/look/Fonts.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"
#include "engine/Format.h"
#include "engine/PluginProcessor.h"
#include "engine/Readings.h"

#include <cmath>

namespace
{
namespace C = Tokens::Colour;
namespace S = GraphScales;

constexpr double fallSeconds = 0.1;   // curves drop back with this time constant, and rise at once
constexpr double longestStep = 0.25;  // a stalled editor resumes as if only this much time had passed
constexpr double keptSeconds = S::windowSeconds + 0.1; // the window plus a margin at its left edge
constexpr size_t reservedSamples = 512; // the window at 60 frames per second is about 260

constexpr float headerHeight = 30.0f;
const juce::Rectangle<int> plotArea { 1, 31, 418, 162 };
constexpr float hiddenLeftOf = -4.0f; // samples further left cannot touch the plot

// The dashed threshold line never changes shape: it is built once and moved to its row.
const juce::Path& dashesAtRowZero()
{
    static const juce::Path dashes = []
    {
        juce::Path line;
        line.startNewSubPath (0.0f, 0.0f);
        line.lineTo (S::plotWidth, 0.0f);
        const float pattern[] = { 2.0f, 4.0f };
        juce::Path dashed;
        juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
            .createDashedStroke (dashed, line, pattern, 2);
        return dashed;
    }();
    return dashes;
}

// Readings are finite in practice; a NaN would otherwise stick in the smoothing for good.
float finiteOr (float value, float fallback) { return std::isfinite (value) ? value : fallback; }

// The bypassed plot is shown at a quarter of its opacity. It lies on the display's black, so
// drawing it with every colour's red, green and blue scaled by the opacity (alpha kept) gives
// the pixels a transparency layer would, without the layer's offscreen image, which would be
// made and cleared on every frame. (Only text edges differ slightly: JUCE blends glyph edges a
// little differently in dark colours.)
constexpr float bypassedOpacity = 0.25f;

juce::Colour faded (juce::Colour colour, float opacity)
{
    const auto scale = [opacity] (juce::uint8 value) { return (juce::uint8) juce::roundToInt (value * opacity); };
    return juce::Colour (scale (colour.getRed()), scale (colour.getGreen()), scale (colour.getBlue()), colour.getAlpha());
}

float approach (float current, float reading, float fall)
{
    return reading >= current ? reading : current + (reading - current) * fall;
}
} // namespace

Graph::AutoLabel::AutoLabel()
{
    setTooltip ("The dashed line is the threshold. Auto is on, so it follows the sidechain level by itself.");
}

void Graph::AutoLabel::paint (juce::Graphics& g)
{
    Widgets::ScopedPixelOffset offset (*this);
    Widgets::drawText (g, "AUTO", Fonts::bold (10.0f, 0.06f), C::textSecondary, getLocalBounds().toFloat(),
                       juce::Justification::centredRight);
}

Graph::Graph (NadrelProcessor& owner, StateManager& state)
    : processor (owner),
      stateManager (state),
      listenButton (owner.parameters, state),
      thresholdAutoValue (*owner.parameters.getRawParameterValue ("thresholdAuto")),
      thresholdValue (*owner.parameters.getRawParameterValue ("threshold")),
      bypassValue (*owner.parameters.getRawParameterValue ("bypass"))
{
    listenButton.setTitle ("Listen to the reverb only");
    listenButton.setTooltip ("Hear only the reverb. It only sounds while the sidechain plays. Click again for the full result.");
    addAndMakeVisible (listenButton);
    addChildComponent (autoLabel);
    setOpaque (false);
    samples.reserve (reservedSamples);
}

void Graph::update (double seconds)
{
    const auto dt = lastTick > 0.0 ? juce::jlimit (0.0, longestStep, seconds - lastTick) : 0.0;
    lastTick = seconds;
    now = seconds;

    const auto p = finiteOr (Readings::take (processor.sidechainLevelDb, -120.0f), -120.0f);
    const auto q = finiteOr (Readings::take (processor.duckPeak, 0.0f), 0.0f);
    const auto fall = (float) (1.0 - std::exp (-dt / fallSeconds));
    level = approach (level, p, fall);
    duck = approach (duck, q, fall);

    samples.push_back ({ seconds, level, duck });

    // Drop from the front what has left the window, keeping one sample beyond its left edge so
    // the curves reach the edge, and never fewer than two.
    const auto oldest = seconds - keptSeconds;
    size_t expired = 0;
    while (samples.size() - expired > 2 && samples[expired + 1].time < oldest)
        ++expired;
    samples.erase (samples.begin(), samples.begin() + (std::ptrdiff_t) expired);

    autoThreshold = thresholdAutoValue.load (std::memory_order_relaxed) > 0.5f;
    threshold = autoThreshold ? processor.autoThresholdDb.load (std::memory_order_relaxed)
                              : thresholdValue.load (std::memory_order_relaxed);

    const auto newMode = bypassValue.load (std::memory_order_relaxed) > 0.5f
                             ? bypassed
                             : (processor.sidechainActive.load (std::memory_order_relaxed) ? normal : noSidechain);
    autoLabel.setVisible (newMode == normal && autoThreshold);
    mode = newMode;
    repaint();
}

void Graph::resized()
{
    const auto listenWidth = Widgets::textWidth (Fonts::bold (10.0f, 0.06f), "LISTEN") + 25.0f + 7.0f + 1.0f;
    Widgets::place (listenButton, 8.5f, 4.5f, (float) juce::roundToInt (listenWidth), 22.0f);
    Widgets::place (autoLabel, 380.0f, 32.0f, 33.0f, 13.0f);
}

void Graph::paint (juce::Graphics& g)
{
    Widgets::ScopedPixelOffset offset (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    g.setColour (C::bgDisplay);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 4.0f);
    g.setColour (C::lineStrong);
    g.drawRoundedRectangle (0.5f, 0.5f, std::max (0.0f, w - 1.0f), std::max (0.0f, h - 1.0f), 4.0f, 1.0f);
    g.setColour (C::lineSubtle);
    g.fillRect (1.0f, headerHeight, w - 2.0f, 1.0f);

    {
        juce::Graphics::ScopedSaveState plot (g);
        g.reduceClipRegion (plotArea);
        g.setOrigin (plotArea.getPosition());
        if (mode == noSidechain)
            paintTimeLabels (g, 1.0f);
        else
            paintGraph (g, mode == bypassed ? bypassedOpacity : 1.0f);
    }

    paintNotice (g);
}

void Graph::paintGraph (juce::Graphics& g, float opacity)
{
    jassert (C::bgDisplay == juce::Colours::black); // what faded() relies on
    g.setColour (faded (C::cyan.withAlpha ((juce::uint8) 0x4c), opacity));
    g.fillPath (dashesAtRowZero(), juce::AffineTransform::translation (0.0f, S::thresholdY (threshold)));

    levelPath.clear();
    distancePath.clear();
    fillPath.clear();
    auto drawn = false;
    auto lastX = 0.0f;
    for (const auto& sample : samples)
    {
        const auto x = S::x (now, sample.time);
        if (x < hiddenLeftOf)
            continue;
        const auto levelY = S::levelY (sample.level);
        const auto distanceY = S::distanceY (sample.duck);
        if (! drawn)
        {
            levelPath.startNewSubPath (x, levelY);
            distancePath.startNewSubPath (x, distanceY);
            fillPath.startNewSubPath (x, S::frontY);
            drawn = true;
        }
        else
        {
            levelPath.lineTo (x, levelY);
            distancePath.lineTo (x, distanceY);
        }
        fillPath.lineTo (x, distanceY);
        lastX = x;
    }

    const juce::PathStrokeType levelStroke (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    const juce::PathStrokeType distanceStroke (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    if (drawn)
    {
        g.setColour (faded (C::cyan, opacity));
        stroke (g, levelPath, levelStroke);
        fillPath.lineTo (lastX, S::frontY);
        fillPath.closeSubPath();
        g.setColour (faded (C::magenta.withAlpha ((juce::uint8) 0x24), opacity));
        g.fillPath (fillPath);
    }

    g.setColour (faded (C::textSecondary.withAlpha ((juce::uint8) 0x8c), opacity));
    g.fillRect (0.0f, S::frontY - 0.5f, S::plotWidth, 1.0f);

    if (drawn)
    {
        g.setColour (faded (C::magenta, opacity));
        stroke (g, distancePath, distanceStroke);
    }

    static const juce::String front ("FRONT"), back ("BACK");
    g.setFont (Fonts::bold (10.0f, 0.06f));
    g.setColour (faded (C::textSecondary, opacity));
    Widgets::drawLine (g, front, 4.0f, 70.0f);
    g.setColour (faded (C::magenta, opacity));
    Widgets::drawLine (g, back, 4.0f, 124.0f);
    paintTimeLabels (g, opacity);
}

// As Graphics::strokePath, but into a path kept from frame to frame.
void Graph::stroke (juce::Graphics& g, const juce::Path& path, const juce::PathStrokeType& type)
{
    type.createStrokedPath (outline, path, {}, g.getInternalContext().getPhysicalPixelScaleFactor());
    g.fillPath (outline);
}

void Graph::paintTimeLabels (juce::Graphics& g, float opacity) const
{
    static const juce::String oldest = Format::minus + "4 s", newest ("now");
    g.setFont (Fonts::text (10.0f));
    g.setColour (faded (C::textSecondary, opacity));
    Widgets::drawLine (g, oldest, 6.0f, 157.0f);
    Widgets::drawLine (g, newest, 412.0f, 157.0f, juce::Justification::right);
}

void Graph::paintNotice (juce::Graphics& g) const
{
    if (mode == normal)
        return;

    struct Line
    {
        const char* text;
        float offset;
        bool title;
    };
    const auto w = (float) getWidth();
    const auto bottom = (float) getHeight() - 1.0f - 24.0f;
    const auto body = headerHeight + 1.0f;

    auto drawBlock = [&] (float blockHeight, juce::Colour titleColour, std::initializer_list<Line> lines)
    {
        const auto top = (bottom - body - blockHeight) * 0.5f + body;
        for (const auto& line : lines)
            Widgets::drawText (g, line.text, line.title ? Fonts::bold (12.0f, 0.06f) : Fonts::text (12.0f),
                               line.title ? titleColour : C::textSecondary, { 0.0f, top + line.offset, w, 15.0f },
                               juce::Justification::centred);
    };

    if (mode == bypassed)
        drawBlock (36.0f, C::textPrimary, { { "BYPASSED", 0.0f, true }, { "Nadrel is off. The track plays unchanged.", 21.0f, false } });
    else
        drawBlock (51.0f, C::amber,
                   { { "NO SIDECHAIN", 0.0f, true },
                     { "Route a signal to the sidechain input in your host.", 21.0f, false },
                     { "Until then, the track stays in front.", 36.0f, false } });
}
