// Typed text from hosts and users: parsing must never crash, and a success is a finite number.
#include "engine/Format.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), static_cast<int> (size));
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
