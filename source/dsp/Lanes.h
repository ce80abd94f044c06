#pragma once

// Four floats side by side in one vector register (SSE on x86-64, NEON on ARM), through the
// GCC and Clang vector extensions. Arithmetic on Lanes is the same IEEE arithmetic as on
// single floats, lane by lane, so code written once for float and once for Lanes with the
// same expressions gives the same bits.
#if defined(__GNUC__)
    #define NADREL_HAS_LANES 1

    #include <cstddef> // before dsp/Octets.h, which takes size_t from it

    #include "dsp/Octets.h"

    #include <type_traits>
    #if defined(__SSE2__)
        #include <emmintrin.h>
    #endif

namespace SimdLanes
{
using Lanes = float __attribute__ ((vector_size (16)));
using LaneInts = int __attribute__ ((vector_size (16)));
constexpr int count = 4;

// Per lane: where the mask is set, ifSet, else ifClear.
inline Lanes select (LaneInts mask, Lanes ifSet, Lanes ifClear) noexcept
{
    const auto set = __builtin_bit_cast (LaneInts, ifSet);
    const auto clear = __builtin_bit_cast (LaneInts, ifClear);
    return __builtin_bit_cast (Lanes, (set & mask) | (clear & ~mask));
}

inline Lanes broadcast (float x) noexcept { return Lanes { x, x, x, x }; }

// Whether any, or all, lanes of a comparison's mask (each lane all ones or all zeros) are set.
    #if defined(__SSE2__)
inline bool any (LaneInts mask) noexcept { return _mm_movemask_ps (__builtin_bit_cast (__m128, mask)) != 0; }
inline bool all (LaneInts mask) noexcept { return _mm_movemask_ps (__builtin_bit_cast (__m128, mask)) == 0xf; }
    #else
inline bool any (LaneInts mask) noexcept { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }
inline bool all (LaneInts mask) noexcept { return (mask[0] & mask[1] & mask[2] & mask[3]) != 0; }
    #endif

// The same for one float, so that one body can serve four samples or one: `splat<F> (x)` is x
// in every lane of F (Lanes or float), and a comparison of floats is a mask of one lane.
inline float select (bool mask, float ifSet, float ifClear) noexcept { return mask ? ifSet : ifClear; }
inline bool any (bool mask) noexcept { return mask; }
inline bool all (bool mask) noexcept { return mask; }

// Eight lanes (Octet) for the AVX2 builds' level arithmetic: the same again, forced inline (see
// dsp/Octets.h for why).
    #pragma GCC diagnostic push
    #pragma GCC diagnostic ignored "-Wpsabi"
[[gnu::always_inline]] inline Octet select (OctetInts mask, Octet ifSet, Octet ifClear) noexcept
{
    const auto set = __builtin_bit_cast (OctetInts, ifSet);
    const auto clear = __builtin_bit_cast (OctetInts, ifClear);
    return __builtin_bit_cast (Octet, (set & mask) | (clear & ~mask));
}
[[gnu::always_inline]] inline bool any (OctetInts mask) noexcept
{
    return any (__builtin_shufflevector (mask, mask, 0, 1, 2, 3) | __builtin_shufflevector (mask, mask, 4, 5, 6, 7));
}
[[gnu::always_inline]] inline bool all (OctetInts mask) noexcept
{
    return all (__builtin_shufflevector (mask, mask, 0, 1, 2, 3) & __builtin_shufflevector (mask, mask, 4, 5, 6, 7));
}

template <typename F>
[[gnu::always_inline]] inline F splat (float x) noexcept
{
    if constexpr (std::is_same_v<F, float>)
        return x;
    else if constexpr (std::is_same_v<F, Lanes>)
        return broadcast (x);
    else
        return Octet { x, x, x, x, x, x, x, x };
}
    #pragma GCC diagnostic pop

// The number of lanes of F (float, Lanes or Octet).
template <typename F>
constexpr int lanesOf = static_cast<int> (sizeof (F) / sizeof (float));
} // namespace SimdLanes
#else
    #define NADREL_HAS_LANES 0
#endif
