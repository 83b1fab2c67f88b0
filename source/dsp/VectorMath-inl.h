// Vectors of consecutive samples for the chain's formulas: loads and stores of chunk signals,
// the standard library's min, max and clamp with their exact handling of NaN, and the
// transcendental functions from Highway's contrib/math. Compiled once per instruction set:
// included from SoundstageChain.cpp inside HWY_NAMESPACE, like every *-inl.h here.
#if defined(QUORVANE_DSP_VECTOR_MATH_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_VECTOR_MATH_INL_H_
  #undef QUORVANE_DSP_VECTOR_MATH_INL_H_
 #else
  #define QUORVANE_DSP_VECTOR_MATH_INL_H_
 #endif

 #include "ChunkSignal.h"

 #include <hwy/contrib/math/math-inl.h>
 #include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

using Samples = hn::ScalableTag<float>;
using Vec = hn::Vec<Samples>;
using Mask = hn::Mask<Samples>;

HWY_INLINE size_t lanes() { return hn::Lanes (Samples()); }
HWY_INLINE Vec splat (float x) { return hn::Set (Samples(), x); }
HWY_INLINE Vec load (const ChunkSignal& signal, size_t i) { return hn::Load (Samples(), signal.data() + i); }
HWY_INLINE void store (Vec v, ChunkSignal& signal, size_t i) { hn::Store (v, Samples(), signal.data() + i); }

constexpr size_t maxLanes = hn::MaxLanes (Samples());
// The filter banks and transposeSquare work in groups of a whole vector: a target whose vectors
// hold another number of floats (AVX-512's 16, SVE's scalable width) needs them extended first.
static_assert (maxLanes == 1 || maxLanes == 4 || maxLanes == 8, "the chain's vector code works at 1, 4 or 8 lanes");

// Turns lanes() vectors around: lane j of vector k becomes lane k of vector j. For filters run
// side by side, one per lane: their inputs come as signals over time, one vector per filter, and
// a step needs one vector per sample, across the filters; the outputs go back the same way.
template <class D>
HWY_INLINE void transposeSquare (D d, hn::Vec<D> (&rows)[hn::MaxLanes (D())])
{
    // Unqualified calls, found in Highway's namespace once D is known: a target with one lane
    // has no interleaving to find, and needs none.
    constexpr size_t n = hn::MaxLanes (D());
    static_assert (n == 1 || n == 4 || n == 8, "vectors of 1, 4 or 8 lanes");
    if constexpr (n >= 4)
    {
        const hn::Repartition<uint64_t, D> pairs;
        for (size_t quad = 0; quad < n; quad += 4)
        {
            const auto low01 = BitCast (pairs, InterleaveLower (d, rows[quad], rows[quad + 1]));
            const auto high01 = BitCast (pairs, InterleaveUpper (d, rows[quad], rows[quad + 1]));
            const auto low23 = BitCast (pairs, InterleaveLower (d, rows[quad + 2], rows[quad + 3]));
            const auto high23 = BitCast (pairs, InterleaveUpper (d, rows[quad + 2], rows[quad + 3]));
            rows[quad] = BitCast (d, InterleaveLower (pairs, low01, low23));
            rows[quad + 1] = BitCast (d, InterleaveUpper (pairs, low01, low23));
            rows[quad + 2] = BitCast (d, InterleaveLower (pairs, high01, high23));
            rows[quad + 3] = BitCast (d, InterleaveUpper (pairs, high01, high23));
        }
    }
    // Each 128-bit block now holds a 4 x 4 square turned around; eight lanes swap the blocks of
    // the two halves.
    if constexpr (n == 8)
        for (size_t k = 0; k < 4; ++k)
        {
            const auto first = rows[k], second = rows[k + 4];
            rows[k] = ConcatLowerLower (d, second, first);
            rows[k + 4] = ConcatUpperUpper (d, second, first);
        }
}

// Runs `body` on each vector's worth of samples that covers [from, to). The first vector may
// start before `from`: it then works out again, from the same inputs, what is already there.
// The last may reach past `to` into the rest of the chunk's arrays, whose values are never
// used; they hold finished floats, so nothing uninitialised is read.
template <typename Body>
HWY_INLINE void forEachVector (size_t from, size_t to, Body&& body)
{
    const size_t step = lanes();
    for (size_t i = from - from % step; i < to; i += step)
        body (i);
}

// std::min, std::max and std::clamp, lane by lane, including what they do with NaN: the
// chain relies on them to turn a NaN into a finite value exactly where they always have.
HWY_INLINE Vec stdMin (Vec a, Vec b) { return hn::IfThenElse (hn::Lt (b, a), b, a); }
HWY_INLINE Vec stdMax (Vec a, Vec b) { return hn::IfThenElse (hn::Lt (a, b), b, a); }
HWY_INLINE Vec stdClamp (Vec v, Vec low, Vec high)
{
    return hn::IfThenElse (hn::Lt (v, low), low, hn::IfThenElse (hn::Lt (high, v), high, v));
}
HWY_INLINE Vec clampToUnit (Vec v) { return stdClamp (v, splat (0.0f), splat (1.0f)); }

// Cubic ease for values already limited to [0, 1].
HWY_INLINE Vec smoothstep (Vec x) { return x * x * (splat (3.0f) - splat (2.0f) * x); }

// The transcendental functions, for the arguments the chain gives them. Highway's contrib/math
// covers each function's whole range with a range reduction that costs more than the
// approximation itself; where the chain's arguments are narrow, a short polynomial or ratio
// does as well for a third of the work. All are exact where the chain needs them to be:
// tanh (0) = 0, 10^0 = 1. Errors measured against double precision over their ranges.
template <typename... Coefficients>
HWY_INLINE Vec polynomial (Vec x, float highest, Coefficients... lower)
{
    Vec sum = splat (highest);
    for (const float c : { lower... })
        sum = hn::MulAdd (sum, x, splat (c));
    return sum;
}

// tanh x = x P(x^2) / Q(x^2), fitted on |x| <= 9; beyond that tanh is 1 within half a unit in
// the last place. At most 6 units in the last place off, and never beyond +-1.
HWY_INLINE Vec tanh (Vec x)
{
    const Vec limited = hn::Min (hn::Max (x, splat (-9.0f)), splat (9.0f));
    const Vec square = limited * limited;
    const Vec numerator = polynomial (square, 1.335424304471644e-08f, 2.0608775230357423e-05f, 0.0034955693408846855f, 0.1338101029396057f, 1.0f);
    const Vec denominator = polynomial (square, 7.776384904900624e-07f, 0.00032856041798368096f, 0.025876911357045174f, 0.4671432673931122f, 1.0f);
    return hn::Min (hn::Max (limited * numerator / denominator, splat (-1.0f)), splat (1.0f));
}

// Highway's log10, within 2 units in the last place, for x at or above the smallest normal
// float: the chain takes the logarithm of envelopes, which span every level but come with 1e-7
// added. Highway's own Log10 first rescales subnormal inputs; that test and select lie on the
// glue's longest path and change nothing for a normal input, so its logarithm is called without
// them (the same bits: Log10 is this product).
HWY_INLINE Vec log10 (Vec x)
{
    return hn::impl::Log<Samples, Vec, false> (Samples(), x) * splat (0.4342944819032518276511f);
}

// 10^x for x in [-0.0425, 0], the glue's whole range of gains (at most 0.85 dB of
// reduction): the series of exp (x ln 10) to the fifth power, whose remainder is below 2e-9.
HWY_INLINE Vec pow10OfSmall (Vec x)
{
    return polynomial (x, 0.5393829345703125f, 1.171255111694336f, 2.0346786975860596f, 2.650949001312256f,
                       2.3025851249694824f, 1.0f);
}

// sin (2 pi r) for r in [-1/4, 1/4]: the series to the 13th power, whose remainder is below 1e-11.
HWY_INLINE Vec sinOfQuarterTurn (Vec r)
{
    return r * polynomial (r * r, 3.8199524879455566f, -15.094642639160156f, 42.058692932128906f, -76.70585632324219f, 81.6052474975586f, -41.34170150756836f, 6.2831854820251465f);
}

// sin and cos of the angle 2 pi p of an LFO phase p in [0, 1), folded into a quarter turn by
// differences that are exact (each pair lies within a factor of two).
HWY_INLINE Vec sinOfPhase (Vec phase)
{
    const Vec folded = hn::IfThenElse (hn::Le (phase, splat (0.25f)), phase,
                                       hn::IfThenElse (hn::Le (phase, splat (0.75f)), splat (0.5f) - phase, phase - splat (1.0f)));
    return sinOfQuarterTurn (folded);
}

HWY_INLINE Vec cosOfPhase (Vec phase)
{
    return sinOfQuarterTurn (hn::IfThenElse (hn::Le (phase, splat (0.5f)), splat (0.25f) - phase, phase - splat (0.75f)));
}

// The first sample in [from, to) where `maskAt (i)` holds for the vector starting at i, or
// `to` when there is none.
template <typename MaskAt>
HWY_INLINE size_t firstWhere (size_t from, size_t to, MaskAt&& maskAt)
{
    const size_t step = lanes();
    for (size_t i = from - from % step; i < to; i += step)
    {
        const Vec index = hn::Iota (Samples(), static_cast<float> (i));
        const Mask inRange = hn::And (hn::Ge (index, splat (static_cast<float> (from))),
                                      hn::Lt (index, splat (static_cast<float> (to))));
        const intptr_t lane = hn::FindFirstTrue (Samples(), hn::And (maskAt (i), inRange));
        if (lane >= 0)
            return i + static_cast<size_t> (lane);
    }
    return to;
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
