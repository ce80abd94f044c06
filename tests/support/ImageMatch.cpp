/*
 * Compares two images pixel by pixel in RGB, allowing colour differences that an edge shifted by a
 * fraction of a pixel could explain. Both images are first copied into Pixels arrays. Each pixel
 * in the compared area is checked directly and, failing that, against the other image's 3 x 3
 * neighbourhood in both directions. Mismatches are counted, located and boxed in an ImageMismatch,
 * which mismatchMap can draw over the shown picture.
 */
#include "support/ImageMatch.h"

#include <algorithm>
#include <array>

namespace
{
using Rgb = std::array<int, 3>;

class Pixels
{
public:
    explicit Pixels (const juce::Image& image)
        : width (image.getWidth()), height (image.getHeight()), rgb ((size_t) (width * height))
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto c = data.getPixelColour (x, y);
                rgb[index (x, y)] = { c.getRed(), c.getGreen(), c.getBlue() };
            }
    }

    const Rgb& at (int x, int y) const { return rgb[index (x, y)]; }

    // Whether the colour is what this pixel could show were an edge through its neighbourhood
    // a quarter of a pixel away: within the neighbourhood's range, and no further from the
    // pixel's own colour than a quarter of that range, in every channel.
    bool explains (int x, int y, const Rgb& colour, int levels) const
    {
        for (size_t channel = 0; channel < 3; ++channel)
        {
            // The range covers the pixel and its neighbours, clipped to the image, so an edge or
            // corner pixel has fewer of them.
            int low = 255, high = 0;
            for (int ny = std::max (0, y - 1); ny <= std::min (height - 1, y + 1); ++ny)
                for (int nx = std::max (0, x - 1); nx <= std::min (width - 1, x + 1); ++nx)
                {
                    low = std::min (low, at (nx, ny)[channel]);
                    high = std::max (high, at (nx, ny)[channel]);
                }
            // With levels 5 and a neighbourhood red range of 40 to 200, the colour's red must lie
            // in 35 to 205 and within 5 + 160 / 4 = 45 of this pixel's red.
            if (colour[channel] < low - levels || colour[channel] > high + levels
                || std::abs (colour[channel] - at (x, y)[channel]) > levels + (high - low) / 4)
                return false;
        }
        return true;
    }

    const int width, height;

private:
    size_t index (int x, int y) const { return (size_t) (y * width + x); }
    std::vector<Rgb> rgb;
};

bool close (const Rgb& a, const Rgb& b, int levels)
{
    for (size_t channel = 0; channel < 3; ++channel)
        if (std::abs (a[channel] - b[channel]) > levels)
            return false;
    return true;
}
} // namespace

juce::String ImageMismatch::describe() const
{
    if (none())
        return "no pixel differs";
    // Right and bottom minus one give inclusive pixel ranges.
    return juce::String (pixels) + " pixels differ, within x " + juce::String (bounds.getX()) + ".."
           + juce::String (bounds.getRight() - 1) + ", y " + juce::String (bounds.getY()) + ".." + juce::String (bounds.getBottom() - 1);
}

ImageMismatch compareImages (const juce::Image& shown, const juce::Image& expected, const ImageComparison& how)
{
    ImageMismatch result;
    if (shown.getBounds() != expected.getBounds())
    {
        // At least 1, so none() is false even when neither size holds any pixels.
        result.pixels = std::max (1, std::max (shown.getWidth() * shown.getHeight(), expected.getWidth() * expected.getHeight()));
        result.bounds = shown.getBounds().getUnion (expected.getBounds());
        return result;
    }

    const Pixels a (shown), b (expected);
    // A within area that reaches outside the picture is cut down to it.
    const auto area = how.within.isEmpty() ? shown.getBounds() : how.within.getIntersection (shown.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (std::any_of (how.ignored.begin(), how.ignored.end(), [x, y] (const auto& r) { return r.contains (x, y); }))
                continue;
            const auto& pa = a.at (x, y);
            const auto& pb = b.at (x, y);
            // Each picture must explain the other's colour at this point. So a mark that is added
            // or missing fails, even where it fits within one neighbourhood's range.
            if (close (pa, pb, how.levels) || (b.explains (x, y, pa, how.levels) && a.explains (x, y, pb, how.levels)))
                continue;
            ++result.pixels;
            result.where.push_back ({ x, y });
            const juce::Rectangle<int> pixel (x, y, 1, 1);
            // The first mismatch starts the box, and each later one grows it.
            result.bounds = result.pixels == 1 ? pixel : result.bounds.getUnion (pixel);
        }
    return result;
}

juce::Image mismatchMap (const juce::Image& shown, const ImageMismatch& mismatch)
{
    juce::Image map (juce::Image::RGB, shown.getWidth(), shown.getHeight(), true);
    juce::Graphics g (map);
    g.drawImageAt (shown, 0, 0);
    // The shown picture is dimmed to 40 % of its brightness so that the red marks stand out.
    g.fillAll (juce::Colours::black.withAlpha (0.6f));
    for (auto p : mismatch.where)
        map.setPixelAt (p.x, p.y, juce::Colours::red);
    return map;
}
