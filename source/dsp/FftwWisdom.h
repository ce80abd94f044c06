#pragma once

// FFTW's wisdom for the transforms every instance plans at start-up, recorded when the plug-in
// was built (tools/fftwwisdom, compiled in as generated source). Planning those transforms
// configures FFTW's planner and then searches its solvers, a large part of what the first
// instance of a process costs to prepare. With the wisdom, FFTW finds its choices instead of
// searching again: the same plans, so the same transforms, bit for bit. Used only on a
// processor with the same SIMD features as the one that recorded it (FFTW estimates choose
// among the SIMD transforms the processor has); elsewhere FFTW plans as before.
namespace FftwWisdom
{
struct Recorded
{
    int simdFeatures; // FftwPlanning::simdFeatures() where it was recorded
    const char* text; // as fftwf_export_wisdom_to_string gives it
};

extern const Recorded recorded;

// Hands the recorded wisdom to FFTW once per process, if this processor matches. Call under
// fftwPlannerLock, before planning. True when FFTW took it.
bool load() noexcept;
} // namespace FftwWisdom
