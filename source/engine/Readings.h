#pragma once

#include <atomic>

// Readings are lock-free atomics written by the audio thread. A peak reading is raised
// (kept if larger) by processing and exchanged for its floor by the editor, so every
// peak between two reads is seen exactly once.
namespace Readings
{
inline void raise (std::atomic<float>& reading, float value) noexcept
{
    if (value > reading.load (std::memory_order_relaxed))
        reading.store (value, std::memory_order_relaxed);
}

inline float take (std::atomic<float>& reading, float floorValue) noexcept
{
    return reading.exchange (floorValue, std::memory_order_relaxed);
}
} // namespace Readings
