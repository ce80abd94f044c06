#pragma once

#include "editor/widgets/Clickable.h"

#include <functional>

namespace Widgets
{
// A bare line icon in a 16 × 16 box, centred (previous and next preset, undo, redo, menu).
// With an enabled predicate it greys out and ignores clicks while the predicate says no.
class IconButton : public Clickable
{
public:
    IconButton (const juce::Path& icon, const juce::String& title);

    std::function<void()> onClick;
    // Asked at every paint and click; empty means always enabled.
    std::function<bool()> enabledWhen;

    bool isActionEnabled() const;

    void paint (juce::Graphics& g) override;

private:
    void activate() override;

    const juce::Path* icon;
};
} // namespace Widgets
