#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

// A fixed-size float array on a 64-byte boundary (whole cache lines, and the alignment SIMD
// loads and FFTW's fast plans want), zeroed when made unless the caller writes every element
// before reading it (memory never touched costs no resident memory). Allocated outside the
// audio thread.
class AlignedFloats
{
public:
    enum class Contents
    {
        zeroed,
        unset
    };

    AlignedFloats() = default;
    explicit AlignedFloats (size_t count, Contents contents = Contents::zeroed) : size_ (count)
    {
        if (count == 0)
            return;
        const auto bytes = (count * sizeof (float) + alignment - 1) / alignment * alignment;
        data_.reset (static_cast<float*> (std::aligned_alloc (alignment, bytes)));
        if (data_ == nullptr)
            throw std::bad_alloc();
        if (contents == Contents::zeroed)
            std::memset (data_.get(), 0, bytes);
    }

    float* data() noexcept { return data_.get(); }
    const float* data() const noexcept { return data_.get(); }
    size_t size() const noexcept { return size_; }
    float& operator[] (size_t i) noexcept { return data_[i]; }
    float operator[] (size_t i) const noexcept { return data_[i]; }
    void clear() noexcept
    {
        if (size_ > 0)
            std::memset (data_.get(), 0, size_ * sizeof (float));
    }

private:
    static constexpr size_t alignment = 64;
    struct Free
    {
        void operator() (float* p) const noexcept { std::free (p); }
    };
    std::unique_ptr<float[], Free> data_;
    size_t size_ = 0;
};
