#include "editor/look/Fonts.h"
#include "editor/look/Icons.h"
#include "editor/look/Logo.h"
#include "editor/look/NadrelLookAndFeel.h"
#include "editor/look/Placement.h"
#include "editor/look/TextDrawing.h"
#include "editor/look/Tokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
namespace C = Tokens::Colour;

TEST (LookTokens, PaletteIsTheDesignedOne)
{
    const std::pair<juce::Colour, juce::uint32> palette[] = {
        { C::bgDisplay, 0xff000000 },   { C::bgPanel, 0xff0e1013 },       { C::bgBezel, 0xff1a1d22 },
        { C::bgRaised, 0xff262a31 },    { C::bgHover, 0xff30353d },       { C::lineSubtle, 0xff2e333a },
        { C::lineStrong, 0xff4a5059 },  { C::textPrimary, 0xffffffff },   { C::textSecondary, 0xffb4bac2 },
        { C::textMuted, 0xff808891 },   { C::magenta, 0xfff03cf0 },       { C::cyan, 0xff22d8f5 },
        { C::green, 0xff2edb4f },       { C::amber, 0xffffb81c },         { C::red, 0xffff3b3b },
        { C::logoSilver, 0xffd5dbe2 },  { C::logoBackCyan, 0xff1590a6 },  { C::logoBackGrey, 0xff6e7681 },
        { C::logoBackMagenta, 0xffa2279f },
    };
    for (auto& [colour, argb] : palette)
        EXPECT_EQ (colour.getARGB(), argb);
}

TEST (LookFonts, SizesArePointHeightsAndTrackingAddsPixelsPerGlyph)
{
    for (float size : { 9.5f, 10.0f, 12.0f, 17.0f, 22.0f })
    {
        EXPECT_NEAR (Fonts::text (size).getHeightInPoints(), size, 1.0e-3f);
        EXPECT_NEAR (Fonts::mono (size).getHeightInPoints(), size, 1.0e-3f);
        // tracking 0 on the bold face is the same font as text but for the face
        EXPECT_NEAR (Fonts::bold (size, 0.0f).getHeightInPoints(), size, 1.0e-3f);
        EXPECT_EQ (Fonts::bold (size, 0.0f).getExtraKerningFactor(), 0.0f);
    }
    EXPECT_NE (Fonts::bold (12.0f, 0.0f).getTypefacePtr(), Fonts::text (12.0f).getTypefacePtr());

    // Five glyphs at 10 pt with tracking 0.1 are 5 × 1 px wider than untracked ones.
    const juce::String word ("NADRE");
    for (auto [size, tracking] : { std::pair { 10.0f, 0.1f }, std::pair { 11.0f, 0.06f }, std::pair { 17.0f, 0.08f } })
    {
        const auto plain = Widgets::textWidth (Fonts::bold (size, 0.0f), word);
        const auto tracked = Widgets::textWidth (Fonts::bold (size, tracking), word);
        EXPECT_NEAR (tracked - plain, 5.0f * size * tracking, 0.01f) << size << " / " << tracking;
    }
}

TEST (LookFonts, EmbeddedFacesAreB612)
{
    const auto& faces = Fonts::faces();
    ASSERT_NE (faces.regular, nullptr);
    ASSERT_NE (faces.bold, nullptr);
    ASSERT_NE (faces.mono, nullptr);
    EXPECT_EQ (faces.regular->getName(), "B612");
    EXPECT_EQ (faces.mono->getName(), "B612 Mono");
    EXPECT_TRUE (faces.bold->getStyle().containsIgnoreCase ("bold"));
}

TEST (LookAndFeel, FontsRequestedByJuceMapToTheEmbeddedFaces)
{
    using Face = NadrelLookAndFeel::Face;
    const struct
    {
        juce::Font font;
        Face expected;
    } cases[] = {
        { juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain), Face::mono },
        { juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold", 12.0f), Face::bold },
        { juce::Font (juce::Font::getDefaultSansSerifFontName(), "Bold Italic", 12.0f), Face::bold },
        { juce::Font (juce::Font::getDefaultSansSerifFontName(), "bold", 12.0f), Face::bold },
        { juce::Font (juce::Font::getDefaultSansSerifFontName(), "Semibold", 12.0f), Face::regular },
        { juce::Font (juce::Font::getDefaultSansSerifFontName(), "Regular", 12.0f), Face::regular },
        { juce::Font ("Some Other Family", "Italic", 12.0f), Face::regular },
    };
    NadrelLookAndFeel lookAndFeel;
    for (auto& c : cases)
    {
        EXPECT_EQ (NadrelLookAndFeel::faceFor (c.font), c.expected) << c.font.getTypefaceStyle();
        const auto& faces = Fonts::faces();
        const auto expectedFace = c.expected == Face::mono ? faces.mono : (c.expected == Face::bold ? faces.bold : faces.regular);
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (c.font), expectedFace);
    }
}

TEST (LookAndFeel, TooltipBoxesStayInTheWindowAwayFromThePointer)
{
    NadrelLookAndFeel lookAndFeel;
    const juce::Rectangle<int> window (0, 0, 720, 452);
    const auto oneLine = juce::roundToInt (lookAndFeel.tooltipLayout ("x", 198.0f).getHeight());
    ASSERT_GT (oneLine, 10);

    // upper left quarter: below and to the right of the pointer
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("x", { 100, 100 }, window), juce::Rectangle<int> (112, 118, 220, oneLine + 18));
    // lower right quarter: above and to the left, ending 12 px left of and 6 px above the pointer
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("x", { 600, 400 }, window),
               juce::Rectangle<int> (600 - 232, 400 - 24 - oneLine, 220, oneLine + 18));
    // upper right quarter: below and to the left
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("x", { 600, 10 }, window).getPosition(), juce::Point<int> (368, 28));
    // clamped to the parent's left edge when the pointer is close to it
    EXPECT_EQ (lookAndFeel.getTooltipBounds ("x", { 160, 10 }, { 0, 0, 300, 200 }).getX(), 0);
    // a parent narrower than the box: the box takes its width, at its left edge
    const juce::Rectangle<int> narrow (30, 0, 150, 300);
    const auto inNarrow = lookAndFeel.getTooltipBounds ("x", { 140, 20 }, narrow);
    EXPECT_EQ (inNarrow.getX(), 30);
    EXPECT_EQ (inNarrow.getWidth(), 150);
    // long text wraps into a taller box of the same width
    const auto longTip = lookAndFeel.getTooltipBounds (
        "Makes a gap for the sidechain: lowers the track only in the frequencies the sidechain is using right now.",
        { 10, 10 }, window);
    EXPECT_EQ (longTip.getWidth(), 220);
    EXPECT_GT (longTip.getHeight(), 2 * oneLine + 18);
}

TEST (LookAndFeel, PopupItemSizes)
{
    NadrelLookAndFeel lookAndFeel;
    int w = 0, h = 0;
    lookAndFeel.getIdealPopupMenuItemSize ({}, true, 17, w, h);
    EXPECT_EQ (std::pair (w, h), std::pair (50, 9));
    lookAndFeel.getIdealPopupMenuItemSize ("Show preset folder", false, 17, w, h);
    EXPECT_EQ (h, 26);
    EXPECT_EQ (w, juce::roundToInt (Widgets::textWidth (Fonts::text (12.0f), "Show preset folder")) + 44);
}

juce::Image renderPopupItem (bool active, bool highlighted, bool ticked)
{
    NadrelLookAndFeel lookAndFeel;
    juce::Image image (juce::Image::ARGB, 200, 26, true);
    juce::Graphics g (image);
    g.fillAll (C::bgBezel);
    lookAndFeel.drawPopupMenuItem (g, { 0, 0, 200, 26 }, false, active, highlighted, ticked, false, "Hall", {}, nullptr, nullptr);
    return image;
}

// The brightest text pixel tells the text colour (glyph cores are fully covered).
juce::Colour textColourIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background)
{
    juce::Colour best = background;
    int bestDistance = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const auto d = std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                           + std::abs (c.getBlue() - background.getBlue());
            if (d > bestDistance)
            {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

TEST (LookAndFeel, PopupItemsPaintTheirStates)
{
    const juce::Rectangle<int> textArea (14, 4, 60, 18);

    const auto ticked = renderPopupItem (false, false, true);
    EXPECT_EQ (ticked.getPixelAt (2, 13), C::cyan);     // the bar at the left edge
    EXPECT_EQ (ticked.getPixelAt (2, 3), C::bgBezel);   // which stops 4 px from the top
    EXPECT_EQ (textColourIn (ticked, textArea, C::bgBezel), C::cyan);

    const auto highlightedInactive = renderPopupItem (false, true, false);
    EXPECT_EQ (highlightedInactive.getPixelAt (190, 2), C::bgBezel); // no hover fill
    EXPECT_EQ (textColourIn (highlightedInactive, textArea, C::bgBezel), C::textSecondary);

    const auto highlighted = renderPopupItem (true, true, false);
    EXPECT_EQ (highlighted.getPixelAt (190, 2), C::bgHover);
    EXPECT_EQ (textColourIn (highlighted, textArea, C::bgHover), C::textPrimary);
}

// A label component that draws "H" with drawText; the bottom of an H sits on the baseline.
struct Label : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        Widgets::ScopedPixelOffset offset (*this);
        Widgets::drawText (g, "H", Fonts::bold (12.0f, 0.0f), C::textPrimary, getLocalBounds().toFloat(), juce::Justification::centred);
    }
};

// Coverage of the lowest inked row of the glyph: a baseline on a whole pixel row fills it.
int lowestRowCoverage (const juce::Image& image)
{
    for (int y = image.getHeight() - 1; y >= 0; --y)
    {
        int strongest = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            strongest = std::max (strongest, (int) image.getPixelAt (x, y).getRed());
        if (strongest > 8)
            return strongest;
    }
    return 0;
}

TEST (LookPlacement, FractionalPlacementKeepsTextOnWholePixelRows)
{
    juce::Component parent;
    parent.setSize (60, 40);
    Label label;
    parent.addAndMakeVisible (label);

    Widgets::place (label, 10.25f, 5.5f, 30.0f, 20.0f);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (10, 5, 30, 20));
    EXPECT_EQ (label.getTransform(), juce::AffineTransform::translation (0.25f, 0.5f));
    EXPECT_EQ ((double) label.getProperties()["pixelOffsetY"], 0.5);

    for (float y : { 5.0f, 5.5f, 5.25f, 6.75f })
    {
        Widgets::place (label, 10.0f, y, 30.0f, 20.0f);
        juce::Image image (juce::Image::RGB, 60, 40, true);
        juce::Graphics g (image);
        parent.paintEntireComponent (g, false);
        EXPECT_GT (lowestRowCoverage (image), 240) << "placed at y " << y;
    }
    EXPECT_EQ (Widgets::currentOffsetY(), 0.0f); // every paint's scope has ended
}

// JUCE puts a glyph on the nearest device row and sends a half row to the even one. Drawn from an
// even and from an odd first row (as a repaint area may start), at the scales where whole
// design rows fall on half device rows, text must move with the origin and nothing else.
TEST (LookPlacement, TextKeepsItsDeviceRowWhereverTheRepaintStarts)
{
    const auto font = Fonts::bold (10.0f, 0.06f);
    const std::function<void (juce::Graphics&, float)> painters[] = {
        [&] (juce::Graphics& g, float y) {
            Widgets::drawText (g, "Hg", font, C::textPrimary, { 2.0f, y, 40.0f, 13.0f }, juce::Justification::centredLeft);
        },
        [&] (juce::Graphics& g, float y) {
            g.setFont (font);
            g.setColour (C::textPrimary);
            Widgets::drawLine (g, "Hg", 2.0f, y + 10.0f);
        },
    };

    for (float scale : { 0.75f, 1.25f, 1.5f })
        for (int row = 0; row < 4; ++row) // four rows meet every fraction a scale makes
            for (size_t p = 0; p < std::size (painters); ++p)
            {
                auto draw = [&] (int originY) {
                    juce::Image image (juce::Image::RGB, 50, 40, true);
                    juce::Graphics g (image);
                    g.setOrigin ({ 0, originY });
                    g.addTransform (juce::AffineTransform::scale (scale));
                    painters[p] (g, 8.0f + (float) row);
                    return image;
                };
                const auto even = draw (0), odd = draw (1);
                int moved = 0, inked = 0;
                for (int y = 0; y + 1 < even.getHeight(); ++y)
                    for (int x = 0; x < even.getWidth(); ++x)
                    {
                        inked += even.getPixelAt (x, y) != juce::Colours::black ? 1 : 0;
                        moved += even.getPixelAt (x, y) != odd.getPixelAt (x, y + 1) ? 1 : 0;
                    }
                EXPECT_GT (inked, 20);
                EXPECT_EQ (moved, 0) << "painter " << p << " at scale " << scale << ", design row " << 8 + row;
            }
}

TEST (LookIcons, IconsParseInsideTheirBoxes)
{
    EXPECT_TRUE (Icons::path (nullptr).isEmpty());
    EXPECT_TRUE (Icons::path ("").isEmpty());
    const std::pair<const juce::Path*, float> icons[] = {
        { &Icons::chevronLeft(), 16.0f }, { &Icons::chevronRight(), 16.0f }, { &Icons::undo(), 16.0f },
        { &Icons::redo(), 16.0f },        { &Icons::menu(), 16.0f },         { &Icons::caretUp(), 10.0f },
        { &Icons::caretDown(), 10.0f },   { &Icons::headphones(), 12.0f },   { &Icons::power(), 12.0f },
    };
    for (auto [icon, box] : icons)
    {
        ASSERT_FALSE (icon->isEmpty());
        EXPECT_TRUE (juce::Rectangle<float> (0, 0, box, box).contains (icon->getBounds())) << icon->getBounds().toString();
    }
    // the menu icon's three bars are separate strokes: three sub-paths, no joining lines
    int starts = 0;
    for (juce::Path::Iterator it (Icons::menu()); it.next();)
        starts += it.elementType == juce::Path::Iterator::startNewSubPath ? 1 : 0;
    EXPECT_EQ (starts, 3);
}

TEST (LookLogo, ArtworkParsesIntoItsViewBoxWithThePalette)
{
    auto logo = Logo::create (Logo::svgText());
    ASSERT_NE (logo, nullptr);
    const auto bounds = logo->getDrawableBounds();
    EXPECT_TRUE (juce::Rectangle<float> (0, 0, Logo::viewBoxWidth, Logo::viewBoxHeight).contains (bounds)) << bounds.toString();

    juce::Image image (juce::Image::ARGB, 80, 54, true);
    {
        juce::Graphics g (image);
        logo->draw (g, 1.0f);
    }
    EXPECT_EQ (image.getPixelAt (40, 5).getAlpha(), 255);       // the ring's lit top
    EXPECT_EQ (image.getPixelAt (40, 39).getAlpha(), 255);      // the front hill
    EXPECT_EQ (image.getPixelAt (40, 25).getAlpha(), 0);        // the ring is hollow

    EXPECT_EQ (Logo::create (""), nullptr);
    EXPECT_EQ (Logo::create ("<html/>"), nullptr);
}
} // namespace
