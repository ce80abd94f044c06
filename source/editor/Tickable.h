#pragma once

// A view that refreshes itself frame by frame from the processor's readings (the editor, and
// any control that keeps its own ballistics). In a host, the view's own timer calls tick with
// the real clock. nadrel-snapshot takes the clock over: it calls stopOwnClock once, then tick
// with the audio time it has played, so a picture depends only on the audio.
class Tickable
{
public:
    virtual ~Tickable() = default;

    // One frame's refresh. `now` is in seconds on the caller's clock: any origin (0 included),
    // never going backwards; between two calls the view may see any number of audio blocks.
    virtual void tick (double now) = 0;

    // Stops the view's own timer for good (for a juce::Timer: stopTimer()); from then on
    // only tick refreshes the view.
    virtual void stopOwnClock() = 0;
};
