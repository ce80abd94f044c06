#pragma once

// A view that refreshes itself frame by frame from the processor's readings (the editor, and
// any control that keeps its own ballistics). In a host, the view's own timer calls tick with
// the real clock. nadrel-snapshot stops that timer (when it is a public juce::Timer base; the
// tool never runs the message loop either, so no timer callback can fire) and calls tick
// itself with the audio time it has played, so a picture depends only on the audio.
class Tickable
{
public:
    virtual ~Tickable() = default;

    // One frame's refresh. `now` is in seconds on the caller's clock: any origin (0 included),
    // never going backwards; between two calls the view may see any number of audio blocks.
    virtual void tick (double now) = 0;
};
