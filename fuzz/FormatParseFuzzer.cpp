// Typed text from hosts and users: parsing must never crash, and a success is a finite number.
#include "engine/Format.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // juce::String holds valid UTF-8 only (hosts and the renderer's argument check ensure it),
    // so bytes that are not valid UTF-8 are read as Latin-1 code points instead.
    const auto* bytes = reinterpret_cast<const char*> (data);
    juce::String text;
    if (juce::CharPointer_UTF8::isValidString (bytes, static_cast<int> (size)))
        text = juce::String::fromUTF8 (bytes, static_cast<int> (size));
    else
        for (size_t i = 0; i < size; ++i)
            text += juce::String::charToString (static_cast<juce::juce_wchar> (data[i]));
    for (int unit = 0; unit < 6; ++unit)
    {
        float v = 0.0f;
        if (Format::parse (static_cast<Format::Unit> (unit), text, v) && ! std::isfinite (v))
            std::abort();
        if (std::isfinite (v))
            Format::value (static_cast<Format::Unit> (unit), v);
    }
    return 0;
}
