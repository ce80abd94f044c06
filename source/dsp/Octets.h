#pragma once

#include <array>

// Eight floats side by side in one register of the AVX2 builds, through the GCC and Clang vector
// extensions (the eight lines of Classic's network, Cumulus's eight combs). Functions taking or
// giving an Octet by value must be forced inline into an AVX2 build: built without AVX they would
// pass it another way, which is what GCC's -Wpsabi note warns of (turned off here and in the files
// that use these).
using Octet = float __attribute__ ((vector_size (32)));
using OctetInts = int __attribute__ ((vector_size (32)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// flushTiny lane by lane: values below 1e-30 in magnitude become +0.
[[gnu::always_inline]] inline Octet flushTinyOctet (Octet x) noexcept
{
    const auto magnitude = __builtin_bit_cast (Octet, __builtin_bit_cast (OctetInts, x) & 0x7fffffff);
    return __builtin_bit_cast (Octet, __builtin_bit_cast (OctetInts, x) & ~(magnitude < 1.0e-30f));
}

// Rows become columns: element j of register k moves to element k of register j (eight registers
// of eight, shuffled within their halves, then across them).
[[gnu::always_inline]] inline void transposeOctets (std::array<Octet, 8>& m) noexcept
{
    std::array<Octet, 8> t, u;
    for (size_t k = 0; k < 8; k += 2)
    {
        t[k] = __builtin_shufflevector (m[k], m[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
        t[k + 1] = __builtin_shufflevector (m[k], m[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
    }
    for (size_t k = 0; k < 8; k += 4)
    {
        u[k] = __builtin_shufflevector (t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
        u[k + 1] = __builtin_shufflevector (t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
        u[k + 2] = __builtin_shufflevector (t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
        u[k + 3] = __builtin_shufflevector (t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
    }
    for (size_t k = 0; k < 4; ++k)
    {
        m[k] = __builtin_shufflevector (u[k], u[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
        m[k + 4] = __builtin_shufflevector (u[k], u[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
    }
}

#pragma GCC diagnostic pop
