#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Records what a top-level component (an editor) asks to repaint, in its own pixels, the way
// its window would collect the areas to paint in the next frame. Installed as the component's
// cached image: a component painted directly (paintEntireComponent) never paints through its
// own cached image, so it only listens. Header-only: the benchmarks use it too.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Rectangle<int> windowBounds) : bounds (windowBounds) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        whole = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        dirty.add (area);
        return true;
    }
    void releaseResources() override {}

    // The areas asked for since the last call, within the window.
    juce::RectangleList<int> take()
    {
        juce::RectangleList<int> areas;
        if (whole)
            areas.add (bounds);
        else
            areas = dirty;
        areas.clipTo (bounds);
        areas.consolidate();
        dirty.clear();
        whole = false;
        return areas;
    }

private:
    const juce::Rectangle<int> bounds;
    juce::RectangleList<int> dirty;
    bool whole = false;
};

// Paints only the given areas of the component into the image, as its window does on a frame.
inline void paintAreas (juce::Component& component, juce::Image& image, const juce::RectangleList<int>& areas)
{
    if (areas.isEmpty())
        return;
    juce::Graphics g (image);
    g.reduceClipRegion (areas);
    component.paintEntireComponent (g, true);
}
