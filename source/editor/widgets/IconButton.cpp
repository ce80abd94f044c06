/*
 * A button that shows a line icon and asks an optional predicate whether it is enabled. The
 * predicate is consulted at each paint and at each activation. When disabled, paint shows the icon
 * muted with no hover fill, and activate ignores clicks.
 */
#include "editor/widgets/IconButton.h"

#include "editor/look/FocusRing.h"
#include "editor/look/Placement.h"
#include "editor/look/Tokens.h"
#include "editor/widgets/ControlDrawing.h"

namespace Widgets
{
namespace C = Tokens::Colour;

IconButton::IconButton (const juce::Path& iconPath, const juce::String& title) : icon (&iconPath)
{
    setTitle (title);
}

bool IconButton::isActionEnabled() const { return enabledWhen == nullptr || enabledWhen(); }

void IconButton::paint (juce::Graphics& g)
{
    ScopedPixelOffset offset (*this);
    const auto enabled = isActionEnabled();

    if (isHovered() && enabled)
        fillHover (g, *this);
    strokeIcon (g, *icon, enabled ? C::textSecondary : C::textMuted,
                { ((float) getWidth() - 16.0f) / 2.0f, ((float) getHeight() - 16.0f) / 2.0f });

    if (showsFocusRing (*this))
        drawFocusRing (*this, getLocalBounds().toFloat(), 2.0f);
}

void IconButton::activate()
{
    // The predicate is checked again here because the state may have changed since the last paint.
    if (onClick != nullptr && isActionEnabled())
        onClick();
}
} // namespace Widgets
