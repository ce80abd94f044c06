#include "support/RealtimeGuard.h"

#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define NADREL_GUARD_ACTIVE 0
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define NADREL_GUARD_ACTIVE 0
    #endif
#endif
#ifndef NADREL_GUARD_ACTIVE
    #define NADREL_GUARD_ACTIVE 1
#endif

namespace
{
thread_local bool counting = false;
thread_local RealtimeGuard::Counts threadCounts;
} // namespace

namespace RealtimeGuard
{
bool available() noexcept { return NADREL_GUARD_ACTIVE != 0; }

Scope::Scope() noexcept : wasCounting (counting)
{
    threadCounts = {};
    counting = true;
}

Scope::~Scope() { counting = wasCounting; }

Counts Scope::counts() const noexcept { return threadCounts; }
} // namespace RealtimeGuard

#if NADREL_GUARD_ACTIVE
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)
    {
        if (counting)
            ++threadCounts.allocations;
        return __libc_malloc (size);
    }

    void* calloc (size_t n, size_t size)
    {
        if (counting)
            ++threadCounts.allocations;
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, size_t size)
    {
        if (counting)
            ++threadCounts.allocations;
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        if (counting && p != nullptr)
            ++threadCounts.frees;
        __libc_free (p);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        if (counting)
            ++threadCounts.allocations;
        return __libc_memalign (alignment, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        if (counting)
            ++threadCounts.allocations;
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        if (counting)
            ++threadCounts.allocations;
        *out = __libc_memalign (alignment, size);
        return *out != nullptr ? 0 : 12; // ENOMEM
    }

    int pthread_mutex_lock (pthread_mutex_t* m)
    {
        using Fn = int (*) (pthread_mutex_t*);
        static Fn real = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        if (counting)
            ++threadCounts.locks;
        return real (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        using Fn = int (*) (pthread_mutex_t*);
        static Fn real = reinterpret_cast<Fn> (dlsym (RTLD_NEXT, "pthread_mutex_trylock"));
        if (counting)
            ++threadCounts.locks;
        return real (m);
    }
}
#endif
