#pragma once

// Counts, on the calling thread only, what audio-thread code must never do: take memory
// from the heap or give it back (the malloc family, which operator new and juce::HeapBlock
// both use) and lock a mutex (std::mutex, juce::CriticalSection, juce::WaitableEvent).
// The test binary routes those calls through counters that only a Scope switches on.
// Sanitizer builds bring their own allocator, so there the watch is not available and
// tests that need it skip.
namespace RealtimeWatch
{
struct Counts
{
    long allocations = 0;
    long frees = 0;
    long mutexLocks = 0;

    bool none() const noexcept { return allocations == 0 && frees == 0 && mutexLocks == 0; }
};

bool available() noexcept;

class Scope
{
public:
    Scope() noexcept;
    ~Scope();

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

    Counts counts() const noexcept;
};
} // namespace RealtimeWatch
