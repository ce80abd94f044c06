#include "editor/look/Fonts.h"

#include <BinaryData.h>

namespace Fonts
{
const Faces& faces()
{
    static const Faces shared {
        juce::Typeface::createSystemTypefaceFor (BinaryData::B612Regular_ttf, (size_t) BinaryData::B612Regular_ttfSize),
        juce::Typeface::createSystemTypefaceFor (BinaryData::B612Bold_ttf, (size_t) BinaryData::B612Bold_ttfSize),
        juce::Typeface::createSystemTypefaceFor (BinaryData::B612MonoRegular_ttf, (size_t) BinaryData::B612MonoRegular_ttfSize)
    };
    return shared;
}

juce::Font make (const juce::Typeface::Ptr& typeface, float size, float tracking)
{
    auto font = juce::Font (typeface).withPointHeight (size);
    // JUCE adds extra kerning × pixel height after every glyph; scaling by the point size over
    // the pixel height makes the added space size × tracking pixels for any face.
    if (tracking != 0.0f)
        font.setExtraKerningFactor (size * tracking / font.getHeight());
    return font;
}

juce::Font text (float size) { return make (faces().regular, size, 0.0f); }
juce::Font bold (float size, float tracking) { return make (faces().bold, size, tracking); }
juce::Font mono (float size) { return make (faces().mono, size, 0.0f); }
} // namespace Fonts
