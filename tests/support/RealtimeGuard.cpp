/*
 * Counts, per thread, the allocations, frees, lock takes and waits made while a
 * RealtimeGuard::Scope is open. It does this by defining the C library's allocation, locking,
 * waiting and sleeping functions in this program, so each call passes through here first. The
 * allocation functions count and then call glibc's own __libc_ entry points. The others count and
 * then call the next definition found with dlsym, kept in a function-local static. A start-up pass
 * calls the lock, wait and sleep functions outside any scope, so their lookups happen before
 * counting starts.
 */
#include "support/RealtimeGuard.h"

#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Sanitizers put their own allocator and thread functions in place of these. Under one,
    // nothing is interposed and available() reports false.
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
// Both are thread_local, so calls on other threads never add to this thread's counts.
thread_local bool counting = false;
thread_local RealtimeGuard::Counts threadCounts;

[[maybe_unused]] inline void count (long& counter) noexcept
{
    if (counting)
        ++counter;
}

// The C library's own definition of an interposed function.
template <typename Fn>
[[maybe_unused]] Fn next (Fn, const char* name) noexcept
{
    return reinterpret_cast<Fn> (dlsym (RTLD_NEXT, name));
}
} // namespace

namespace RealtimeGuard
{
bool available() noexcept { return NADREL_GUARD_ACTIVE != 0; }

// The previous flag is kept for the destructor. A new Scope clears the thread's counts, including
// any that an enclosing Scope had gathered.
Scope::Scope() noexcept : wasCounting (counting)
{
    threadCounts = {};
    counting = true;
}

Scope::~Scope() { counting = wasCounting; }

// Reads the calling thread's counts, so it reports the Scope's figures only on the thread that
// made it.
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
        // Reaches glibc's internal entry point without dlsym, so the allocator never needs a
        // lookup that could itself allocate.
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
        // A realloc counts as one allocation whether it grows, shrinks or moves the block.
        if (counting)
            ++threadCounts.allocations;
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        // free(nullptr) is not counted, since it releases nothing.
        if (counting && p != nullptr)
            ++threadCounts.frees;
        __libc_free (p);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        if (counting)
            ++threadCounts.allocations;
        // aligned_alloc, memalign and posix_memalign all end in __libc_memalign.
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
        // The real function is looked up on the first call and kept from then on.
        static const auto real = next (&pthread_mutex_lock, "pthread_mutex_lock");
        count (threadCounts.locks);
        return real (m);
    }

    int pthread_mutex_trylock (pthread_mutex_t* m)
    {
        static const auto real = next (&pthread_mutex_trylock, "pthread_mutex_trylock");
        count (threadCounts.locks);
        return real (m);
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l)
    {
        static const auto real = next (&pthread_rwlock_rdlock, "pthread_rwlock_rdlock");
        count (threadCounts.locks);
        return real (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l)
    {
        static const auto real = next (&pthread_rwlock_wrlock, "pthread_rwlock_wrlock");
        count (threadCounts.locks);
        return real (l);
    }

    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        static const auto real = next (&pthread_cond_wait, "pthread_cond_wait");
        // Condition waits, semaphore waits, sleeps and yields all count as waits; trylock and the
        // read and write locks count as locks.
        count (threadCounts.waits);
        return real (c, m);
    }

    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const timespec* t)
    {
        static const auto real = next (&pthread_cond_timedwait, "pthread_cond_timedwait");
        count (threadCounts.waits);
        return real (c, m, t);
    }

    int pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const timespec* t)
    {
        static const auto real = next (&pthread_cond_clockwait, "pthread_cond_clockwait");
        count (threadCounts.waits);
        return real (c, m, clock, t);
    }

    int sem_wait (sem_t* s)
    {
        static const auto real = next (&sem_wait, "sem_wait");
        count (threadCounts.waits);
        return real (s);
    }

    int sem_timedwait (sem_t* s, const timespec* t)
    {
        static const auto real = next (&sem_timedwait, "sem_timedwait");
        count (threadCounts.waits);
        return real (s, t);
    }

    int nanosleep (const timespec* duration, timespec* remaining)
    {
        static const auto real = next (&nanosleep, "nanosleep");
        count (threadCounts.waits);
        return real (duration, remaining);
    }

    int usleep (useconds_t microseconds)
    {
        static const auto real = next (&usleep, "usleep");
        count (threadCounts.waits);
        return real (microseconds);
    }

    int sched_yield()
    {
        static const auto real = next (&sched_yield, "sched_yield");
        count (threadCounts.waits);
        return real();
    }
}

namespace
{
// Looks every real function up once at start-up: dlsym may allocate, and must not do so for
// the first time inside a Scope.
[[maybe_unused]] const bool resolvedAtStartUp = []
{
    pthread_mutex_t m {};
    pthread_mutex_init (&m, nullptr);
    pthread_mutex_lock (&m);
    pthread_mutex_unlock (&m);
    pthread_mutex_trylock (&m);
    pthread_mutex_unlock (&m);
    pthread_rwlock_t l {};
    pthread_rwlock_init (&l, nullptr);
    pthread_rwlock_rdlock (&l);
    pthread_rwlock_unlock (&l);
    pthread_rwlock_wrlock (&l);
    pthread_rwlock_unlock (&l);
    pthread_cond_t c {};
    pthread_cond_init (&c, nullptr);
    const timespec past {};
    pthread_mutex_lock (&m);
    // The zero deadline is long past, so both timed waits return at once. The mutex is held around
    // them, as the wait functions require.
    pthread_cond_timedwait (&c, &m, &past);
    pthread_cond_clockwait (&c, &m, CLOCK_MONOTONIC, &past);
    pthread_mutex_unlock (&m);
    sem_t s;
    // A count of two lets both sem_wait and sem_timedwait return without blocking.
    sem_init (&s, 0, 2);
    sem_wait (&s);
    sem_timedwait (&s, &past);
    sem_destroy (&s);
    const timespec none {};
    nanosleep (&none, nullptr);
    usleep (0);
    sched_yield();
    // This runs during static initialisation, when no Scope is open, so none of these calls is
    // counted.
    return true;
}();
} // namespace
#endif
