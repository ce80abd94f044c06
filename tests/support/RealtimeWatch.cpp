/*
 * Counts heap calls and mutex locks per thread by defining the malloc family, free and
 * pthread_mutex_lock for the whole test program and forwarding each to glibc's own entry point. A
 * Scope clears the calling thread's counts and switches its thread-local flag on. Each wrapper
 * adds to the counts only while that flag is set, and the destructor switches it off. The wrappers
 * exist only when NADREL_REALTIME_WATCH is 1.
 */
#include "support/RealtimeWatch.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // GCC marks sanitizer builds with these macros; Clang reports them through __has_feature, which
 // is checked next.
 #define NADREL_REALTIME_WATCH 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define NADREL_REALTIME_WATCH 0
 #endif
#endif

#ifndef NADREL_REALTIME_WATCH
 #if defined(__linux__) && defined(__GLIBC__)
  // The wrappers forward to glibc's __libc_ entry points, so only Linux with glibc gets the watch.
  #define NADREL_REALTIME_WATCH 1
 #else
  #define NADREL_REALTIME_WATCH 0
 #endif
#endif

namespace
{
// Thread-local, so work done on any other thread never reaches this thread's counts.
thread_local bool watching = false;
thread_local RealtimeWatch::Counts counted;
} // namespace

namespace RealtimeWatch
{
bool available() noexcept { return NADREL_REALTIME_WATCH != 0; }

Scope::Scope() noexcept
{
    counted = {};
    watching = true;
}

Scope::~Scope() { watching = false; }

Counts Scope::counts() const noexcept { return counted; }
} // namespace RealtimeWatch

#if NADREL_REALTIME_WATCH
// glibc's own entry points behind the public names; the definitions below take the public
// names for the whole test program and forward here.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);
int nadrelLibcMutexLock (pthread_mutex_t*);
}
// Binds this name to glibc's versioned mutex lock, so the wrapper below still reaches the real
// lock after taking the public name.
__asm__ (".symver nadrelLibcMutexLock, __pthread_mutex_lock@GLIBC_2.2.5");

namespace
{
void noteAllocation() noexcept
{
    if (watching)
        ++counted.allocations;
}
} // namespace

extern "C"
{
void* malloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* memory, size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (memory, size);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** memory, size_t alignment, size_t size) noexcept
{
    // Rejects, uncounted, an alignment that is not a power of two or not a multiple of the pointer
    // size: on 64-bit, 24 passes 24 % 8 but 24 & 23 is 16, so EINVAL.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation();
    auto* p = __libc_memalign (alignment, size);

    // A null result for size 0 counts as success and stores null.
    if (p == nullptr && size != 0)
        return ENOMEM;

    *memory = p;
    return 0;
}

void free (void* memory) noexcept
{
    // free(nullptr) is not counted.
    if (memory != nullptr && watching)
        ++counted.frees;

    __libc_free (memory);
}

int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    if (watching)
        ++counted.mutexLocks;

    return nadrelLibcMutexLock (mutex);
}
}
#endif
