/*
 * Streams planar float audio through a libsoxr converter created once in the constructor.
 * process() feeds blocks and finish() marks the end of input with a null buffer; both go through
 * run(), which loops soxr_process into per-channel scratch buffers and appends each pass's output
 * to the caller's vectors. When creation fails, state is null and the error text is kept, and
 * every later call returns without touching out. Calls are expected as any number of process()
 * calls followed by one finish().
 */
#include "Resampler.h"

#include <soxr.h>

#include <cmath>

Resampler::Resampler (double inputRate, double outputRate, int channels)
    : channelCount (channels), ratio (outputRate / inputRate)
{
    const auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const auto quality = soxr_quality_spec (SOXR_VHQ, 0);
    soxr_error_t error = nullptr;
    state = soxr_create (inputRate, outputRate, static_cast<unsigned> (channels), &error, &io, &quality, nullptr);
    if (error != nullptr)
    {
        creationError = error;
        soxr_delete (state);
        state = nullptr;
    }
    scratch.resize (static_cast<size_t> (channels));
}

Resampler::~Resampler()
{
    soxr_delete (state);
}

void Resampler::process (const float* const* input, int frames, std::vector<std::vector<float>>& out)
{
    if (frames > 0)
        run (input, static_cast<size_t> (frames), out);
}

void Resampler::finish (std::vector<std::vector<float>>& out)
{
    run (nullptr, 0, out);
}

void Resampler::run (const float* const* input, size_t frames, std::vector<std::vector<float>>& out)
{
    if (state == nullptr)
        return;

    out.resize (static_cast<size_t> (channelCount));
    // Output space per channel for one soxr_process pass: the expected output plus 1024 spare
    // frames. For example, 1024 frames from 44100 to 48000 Hz gives ceil(1114.6) + 1024 = 2139. On
    // finish() frames is 0, so room is 1024 and the drain goes on pass by pass.
    const auto room = static_cast<size_t> (std::ceil (static_cast<double> (frames) * ratio)) + 1024;
    std::vector<float*> outputs (static_cast<size_t> (channelCount));
    std::vector<const float*> inputs (static_cast<size_t> (channelCount));

    size_t consumed = 0;
    for (;;)
    {
        // soxr may take only part of the input when the room fills, so each pass offsets the input
        // pointers by what it has already consumed.
        for (size_t ch = 0; ch < outputs.size(); ++ch)
        {
            scratch[ch].resize (room);
            outputs[ch] = scratch[ch].data();
            if (input != nullptr)
                inputs[ch] = input[ch] + consumed;
        }

        size_t used = 0, made = 0;
        soxr_process (state, input != nullptr ? inputs.data() : nullptr, frames - consumed, &used, outputs.data(), room, &made);
        for (size_t ch = 0; ch < outputs.size(); ++ch)
            out[ch].insert (out[ch].end(), scratch[ch].begin(), scratch[ch].begin() + static_cast<std::ptrdiff_t> (made));
        consumed += used;

        // Input: until all of it is taken and the output did not fill the room. End of input:
        // until nothing more comes out.
        const bool more = input != nullptr ? (consumed < frames || made == room) : made > 0;
        // Also stops when soxr reports an error, so a broken state cannot keep the loop going.
        if (! more || soxr_error (state) != nullptr)
            break;
    }
}

std::string resamplerLibraryVersion()
{
    return soxr_version();
}
