#pragma once

// Counts heap calls, locks and blocking waits made by the current thread while a Scope is
// alive, by standing in for the C library's allocator and the pthread calls in the test
// binary. Sanitizer builds bring their own allocator and interceptors; there the guard
// reports itself unavailable.
namespace RealtimeGuard
{
struct Counts
{
    long allocations = 0; // malloc, calloc, realloc, aligned allocations (new goes through malloc)
    long frees = 0;       // free (delete goes through free)
    long locks = 0;       // pthread mutex lock and trylock, read-write lock calls
    long waits = 0;       // condition and semaphore waits, sleeps, yields: blocking without a mutex

    long total() const noexcept { return allocations + frees + locks + waits; }
    bool none() const noexcept { return total() == 0; }

    Counts& operator+= (const Counts& other) noexcept
    {
        allocations += other.allocations;
        frees += other.frees;
        locks += other.locks;
        waits += other.waits;
        return *this;
    }
};

bool available() noexcept;

class Scope
{
public:
    Scope() noexcept;
    ~Scope();
    Counts counts() const noexcept;

    Scope (const Scope&) = delete;
    Scope& operator= (const Scope&) = delete;

private:
    bool wasCounting;
};
} // namespace RealtimeGuard
