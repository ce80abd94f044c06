#pragma once

#include "dsp/Lanes.h"

#include <type_traits>

// Natural logarithm and exponential of four floats side by side, computed in double precision
// (the GCC and Clang vector extensions: two SSE2 registers per four doubles, or one AVX
// register) and rounded to float, for the level arithmetic that runs on every sample. Each
// lane is plain IEEE arithmetic without fused multiply-adds, so a value gives the same bits
// alone or among others, in every build and on every processor. In double
// precision both are within about a unit in the last place, so rounded to float they are the
// C library's results except where the exact value lies within about 1e-16 of halfway between
// two floats (none of the 71 million logarithms and 445 million exponentials compared when
// this was written).
//
// exp: e^x = 2^k · e^r with k the nearest integer to x / ln 2 and |r| ≤ ln 2 / 2, e^r from its
// Taylor series to the 13th power (the next term is below 1e-17 of the result).
// log of a positive float: x = 2^k · m with √2/2 < m ≤ √2, log m = 2 atanh s with
// s = (m − 1) / (m + 1), |s| < 0.172, from the series of atanh to the 21st power.
//
// The double lanes stay inside each function: GCC warns about 32-byte vectors passed between
// functions built without AVX.
namespace LogExp
{
using Floats = SimdLanes::Lanes;
using Ints = SimdLanes::LaneInts;
using Doubles = double __attribute__ ((vector_size (32)));
using Longs = long long __attribute__ ((vector_size (32)));

// Eight lanes (Octet), for the AVX2 builds only: each function must then be inlined into one.
using Doubles8 = double __attribute__ ((vector_size (64)));
using Longs8 = long long __attribute__ ((vector_size (64)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi" // see dsp/Octets.h

namespace detail
{
    constexpr double ln2High = 6.93147180369123816490e-01; // ln 2 to 32 bits: k · ln2High is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;  // ln 2 − ln2High
    constexpr double inverseLn2 = 1.44269504088896338700e+00;
    constexpr double roundingShift = 6755399441055744.0; // 1.5 · 2^52: adding it rounds to an integer

    // 1 / n! for n = 0 … 13, and 2 / (2n + 1) for n = 0 … 10.
    constexpr double inverseFactorial (int n) noexcept { return n <= 1 ? 1.0 : inverseFactorial (n - 1) / n; }
    constexpr double expTerms[] { inverseFactorial (0),  inverseFactorial (1),  inverseFactorial (2),  inverseFactorial (3),  inverseFactorial (4),
                                  inverseFactorial (5),  inverseFactorial (6),  inverseFactorial (7),  inverseFactorial (8),  inverseFactorial (9),
                                  inverseFactorial (10), inverseFactorial (11), inverseFactorial (12), inverseFactorial (13) };
    constexpr double atanhTerms[] { 2.0,        2.0 / 3.0,  2.0 / 5.0,  2.0 / 7.0,  2.0 / 9.0, 2.0 / 11.0,
                                    2.0 / 13.0, 2.0 / 15.0, 2.0 / 17.0, 2.0 / 19.0, 2.0 / 21.0 };
    constexpr double limit = 110.0; // e^±110 is far outside what a float holds

    // Floats or ints to doubles. Four are converted as the low half of eight: GCC then gives the
    // AVX2 build one instruction (converted directly, it takes each half on its own and joins
    // them); the SSE2 build is the same either way. (Through a reference: see above.)
    template <typename V, typename D>
    [[gnu::always_inline]] inline void toDoubles (V x, D& out) noexcept
    {
        if constexpr (sizeof (V) == 16)
        {
            const auto widened = __builtin_shufflevector (x, x, 0, 1, 2, 3, -1, -1, -1, -1); // the high half left undefined
            const auto converted = __builtin_convertvector (widened, Doubles8);
            out = __builtin_shufflevector (converted, converted, 0, 1, 2, 3);
        }
        else
        {
            out = __builtin_convertvector (x, D);
        }
    }

    // The double, integer and 64-bit lanes that go with F.
    template <typename F>
    struct LanesFor
    {
        using D = double;
        using I = int;
        using L = unsigned long long;
    };
    template <>
    struct LanesFor<Floats>
    {
        using D = Doubles;
        using I = Ints;
        using L = Longs;
    };
    template <>
    struct LanesFor<Octet>
    {
        using D = Doubles8;
        using I = OctetInts;
        using L = Longs8;
    };
} // namespace detail

// Each function takes eight floats (Octet, in the AVX2 builds), four (Floats) or one (float):
// the same operations in the same order, so a value gives the same bits either way; one float costs half the arithmetic of
// four where the double lanes take two registers, and none of the packing.
template <typename F>
constexpr bool isLanes = ! std::is_same_v<F, float>;

// e^(scale · x), rounded to float. Beyond ±110 the exponent is held there: the result rounds
// to infinity or 0, as the exact value does.
template <typename F>
[[gnu::always_inline]] inline F expScaled (F x, double scale) noexcept
{
    using namespace detail;
    using D = typename LanesFor<F>::D;
    // Unsigned for one value: a NaN would make the exponent arithmetic overflow a signed integer
    // (the lanes wrap as two's complement, which is what unsigned gives too).
    using L = typename LanesFor<F>::L;
    D y;
    if constexpr (isLanes<F>)
    {
        detail::toDoubles (x, y);
        y *= scale;
        const auto low = D {} - limit, high = D {} + limit;
        y = y < low ? low : y;
        y = y > high ? high : y;
    }
    else
    {
        y = static_cast<double> (x) * scale;
        y = y < -limit ? -limit : (y > limit ? limit : y);
    }

    const auto shifted = y * inverseLn2 + roundingShift;
    const auto k = shifted - roundingShift;
    const auto r = (y - k * ln2High) - k * ln2Low;

    D p = r * expTerms[13] + expTerms[12];
    for (int n = 11; n >= 0; --n)
        p = p * r + expTerms[n];

    // 2^k from its exponent bits; k is in the low bits of the shifted value.
    const auto whole = __builtin_bit_cast (L, shifted) - __builtin_bit_cast (L, D {} + roundingShift);
    const auto power = p * __builtin_bit_cast (D, (whole + 1023) << 52);
    if constexpr (isLanes<F>)
        return __builtin_convertvector (power, F);
    else
        return static_cast<float> (power);
}

// scale · log x, rounded to float, for positive normal floats (0, subnormals and non-finite
// values give finite values the caller must not use).
template <typename F>
[[gnu::always_inline]] inline F logScaled (F x, double scale) noexcept
{
    using namespace detail;
    using D = typename LanesFor<F>::D;
    using I = typename LanesFor<F>::I;
    const auto bits = __builtin_bit_cast (I, x);
    I exponent = (bits >> 23) - 127;
    I mantissa = (bits & 0x007fffff) | 0x3f800000; // m in [1, 2)

    // Above √2 (compared as a float's bits): m / 2 and k + 1, so that |m − 1| stays small.
    I high;
    if constexpr (isLanes<F>)
        high = mantissa > 0x3fb504f3; // true is −1
    else
        high = -static_cast<int> (mantissa > 0x3fb504f3);
    mantissa -= high & 0x00800000;
    exponent -= high;

    D f, k;
    if constexpr (isLanes<F>)
    {
        detail::toDoubles (__builtin_bit_cast (F, mantissa), f);
        f -= 1.0; // exact
        detail::toDoubles (exponent, k);
    }
    else
    {
        f = static_cast<double> (__builtin_bit_cast (float, mantissa)) - 1.0;
        k = static_cast<double> (exponent);
    }
    const auto s = f / (2.0 + f);
    const auto z = s * s;

    // R = Σ 2 z^n / (2n + 1), n = 1 … 10, so that log (1 + f) = 2s + s · R = f − s · (f − R).
    D series = z * atanhTerms[10] + atanhTerms[9];
    for (int n = 8; n >= 1; --n)
        series = series * z + atanhTerms[n];
    const auto R = series * z;

    const auto result = (k * ln2High - ((s * (f - R) - k * ln2Low) - f)) * scale;
    if constexpr (isLanes<F>)
        return __builtin_convertvector (result, F);
    else
        return static_cast<float> (result);
}
#pragma GCC diagnostic pop
} // namespace LogExp
