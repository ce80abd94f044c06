#pragma once

#include "dsp/SharedBuffer.h"

#include <functional>
#include <list>
#include <mutex>
#include <string>

// Responses that take milliseconds to make and come out the same from the same inputs: every
// instance of the plug-in makes the same ones at start-up. The last few made in this process
// are kept, keyed by a description of their inputs (any bytes) and an input buffer, so that a
// session loading thirty instances makes each once, and all of them share it. Used outside
// the audio thread only.
class SharedResults
{
public:
    explicit SharedResults (size_t capacity) : kept (capacity) {}

    // The bytes of the scalar inputs given, as a key.
    template <typename... Values>
    static std::string keyOf (Values... values)
    {
        std::string key;
        (key.append (reinterpret_cast<const char*> (&values), sizeof (values)), ...);
        return key;
    }

    // The result for these inputs: the one kept, or make() (outside the lock), kept.
    SharedBuffer get (const std::string& keyText, const SharedBuffer& input, const std::function<juce::AudioBuffer<float>()>& make)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            for (const auto& entry : entries)
                if (entry.key == keyText && sameSamples (entry.input, input))
                    return entry.result;
        }
        auto result = std::make_shared<const juce::AudioBuffer<float>> (make());
        const std::lock_guard<std::mutex> lock (mutex);
        entries.push_front ({ keyText, input, result });
        if (entries.size() > kept)
            entries.pop_back();
        return result;
    }

private:
    struct Entry
    {
        std::string key;
        SharedBuffer input, result;
    };
    size_t kept;
    std::mutex mutex;
    std::list<Entry> entries;
};
