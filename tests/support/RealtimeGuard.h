#pragma once

// Counts heap calls and mutex locks made by the current thread while a Scope is alive, by
// standing in for the C library's allocator and pthread_mutex_lock in the test binary.
// Sanitizer builds bring their own allocator; there the guard reports itself unavailable.
namespace RealtimeGuard
{
struct Counts
{
    long allocations = 0; // malloc, calloc, realloc, aligned allocations (new goes through malloc)
    long frees = 0;       // free (delete goes through free)
    long locks = 0;       // pthread_mutex_lock and trylock

    long total() const noexcept { return allocations + frees + locks; }
    bool none() const noexcept { return total() == 0; }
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
