#pragma once

#include "dsp/OnePole.h"
#include "dsp/PartitionedConvolution.h"
#include "dsp/SharedBuffer.h"
#include "reverb/ReverbCharDetail.h"
#include "reverb/VelvetBuildPolicy.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

// The Nimbus reverb: a stereo impulse response synthesised from velvet noise, shaped band
// by band into a decaying tail and joined with the room response's early part, played
// through a convolution. Synthesis takes far longer than a block, so it runs on this
// object's own low-priority thread, which also makes the convolution for each response (its
// memory and the response's spectra); the audio thread only publishes what it wants, picks up
// finished convolutions and crossfades to them over 50 ms, through atomics, without locking,
// allocating or freeing: a convolution it no longer plays goes back to the builder to be freed.
//
// Threads: construction, setRoomResponse, prepare, stop and the destructor run while audio
// is stopped; publishRequest, setLowCut, reset, process and loadedSizeClass on the audio
// thread; build and bandpassZeroPhase anywhere.
class VelvetCharacter : public juce::Thread
{
public:
    static constexpr double responseRate = 48000.0;

    VelvetCharacter();
    ~VelvetCharacter() override;

    // The room response whose early part opens every response of this size class (shared,
    // not copied). Used only when it is stereo, at 48 kHz and not empty. Call before prepare.
    void setRoomResponse (int sizeClass, SharedBuffer room, double roomRate);
    void setRoomResponse (int sizeClass, const juce::AudioBuffer<float>& room, double roomRate)
    {
        setRoomResponse (sizeClass, shareCopyOf (room), roomRate);
    }

    // Stops the builder, builds and loads the response for the current request
    // synchronously, prepares the convolution and starts the builder again.
    void prepare (double sampleRate, int maximumBlockSize);

    // Returns true when the builder stopped cleanly within the 4 s allowance.
    bool stop();

    void publishRequest (int sizeClass, float size, float dampingHz) noexcept;
    void setLowCut (float hz) noexcept;

    // Clears the convolution's memory and the input filters.
    void reset() noexcept;

    // Replaces each channel with its reverb: high-passed, then convolved with the same
    // channel of the response. Blocks longer than the prepared size are split.
    static constexpr double crossfadeSeconds = 0.05;
    void process (float* left, float* right, int numSamples) noexcept;

    // Size class of the response the convolution plays (or is loading); the host keeps the
    // reverb silent while it is not the one asked for.
    int loadedSizeClass() const noexcept { return loadedClass.load (std::memory_order_acquire); }

    // True while the builder thread is synthesising a response.
    bool isBuilding() const noexcept { return building.load (std::memory_order_acquire); }

    // True when the response built last answers this request and has been handed to the
    // convolution: nothing is being built or waiting to be taken.
    bool isIdleWith (const VelvetRequest& request) const noexcept;

    // The response for a request: two channels at 48 kHz, always the same for the same request.
    juce::AudioBuffer<float> build (int sizeClass, float size, float dampingHz) const;

    // Zero-phase octave-style band-pass at 48 kHz: third-order Butterworth high-pass at
    // lowHz and low-pass at highHz, run forwards and then backwards.
    static void bandpassZeroPhase (std::vector<double>& x, double lowHz, double highHz);

    void run() override;

private:
    struct RoomCopy
    {
        SharedBuffer buffer;
        bool usable = false;
    };

    VelvetRequest currentRequest() const noexcept;
    juce::AudioBuffer<float> synthesise (const VelvetRequest&, bool stopWhenThreadShouldExit) const;
    std::unique_ptr<PartitionedConvolution> convolutionFor (const SharedBuffer& response) const;
    void takeReadyResponse() noexcept;
    void retireFaded() noexcept;
    void freeRetired() noexcept;
    void noteBuilt (const VelvetRequest& request) noexcept;
    void processChunk (float* left, float* right, int numSamples) noexcept;

    std::array<RoomCopy, 3> rooms;

    // The convolution that plays and, for 50 ms after a new one took over, the one it replaced
    // (the framework's convolution crossfades the same way).
    std::unique_ptr<PartitionedConvolution> playing, fading;
    juce::LinearSmoothedValue<float> fadeGain;
    juce::AudioBuffer<float> convolutionIn, convolutionOut, fadingOut;
    double sampleRate = responseRate; // written only while the builder is stopped
    int blockSize = 0;

    // Two cascaded one-pole high-pass stages per channel keep rumble out of the tail.
    std::array<OnePole, 4> lowCutFilters;
    float lowCutHz = ReverbCharDetail::tuning[0].lowCutHz;

    // Hand-over between the builder and the audio thread. The builder writes `pending` (the
    // convolution of the response at the processing rate) only while `ready` is clear, the
    // audio thread moves it out only while `ready` is set. A convolution done with goes back
    // through `retired`, which the builder empties.
    std::atomic<int> requestedClass { 0 };
    std::atomic<float> requestedSize { 0.45f };
    std::atomic<float> requestedDampingHz { 6500.0f };
    std::atomic<bool> ready { false };
    std::atomic<bool> building { false };
    std::atomic<int> builtClass { 0 };
    std::atomic<float> builtSize { 0.0f };
    std::atomic<float> builtDampingHz { 0.0f };
    std::unique_ptr<PartitionedConvolution> pending;
    std::atomic<PartitionedConvolution*> retired { nullptr };
    int pendingClass = 0;
    std::atomic<int> loadedClass { 0 };
    VelvetBuildPolicy policy; // builder thread only (and prepare, while it is stopped)

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelvetCharacter)
};
