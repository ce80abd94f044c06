#pragma once

#include <vector>

// Reverberation time of an impulse response, by Schroeder backward integration of the
// energy (both channels summed) and a least-squares line through the decay curve between
// fromDb and toDb, extrapolated to 60 dB. Returns 0 when the curve never reaches toDb.
double schroederRt60 (const std::vector<float>& left, const std::vector<float>& right, double sampleRate,
                      double fromDb = -5.0, double toDb = -35.0);

// The signal through a band-pass of about an octave around centreHz, for mid-band RT60.
std::vector<float> octaveBand (const std::vector<float>& x, float centreHz, double sampleRate);
