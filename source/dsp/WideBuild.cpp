#include "dsp/WideBuild.h"

#include <atomic>

namespace WideBuild
{
namespace
{
bool processorHasAvx2() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init(); // this may run before the runtime's own start-up code has asked the processor
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Set when the library loads (no guard to take on the audio thread); false until then.
const bool hasAvx2 = processorHasAvx2();
std::atomic<bool> switchedOn { hasAvx2 };
} // namespace

bool enabled() noexcept { return switchedOn.load (std::memory_order_relaxed); }

bool setEnabled (bool wide) noexcept
{
    switchedOn.store (wide && hasAvx2, std::memory_order_relaxed);
    return enabled();
}
} // namespace WideBuild
