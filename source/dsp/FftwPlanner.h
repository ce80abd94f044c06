#pragma once

#include <mutex>

// FFTW's planner is not thread-safe: every plan made or destroyed in the plug-in, by JUCE's
// FFT or by our own transforms, takes this lock. Running a plan needs no lock.
std::mutex& fftwPlannerLock() noexcept;
