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

// Highway's approximations, within a few units in the last place (tanh 4, log10 2, exp 1,
// sin and cos 3). Each is exact where the chain needs it to be: tanh(0) = 0, 10^0 = 1.
HWY_INLINE Vec tanh (Vec x) { return hn::Tanh (Samples(), x); }
HWY_INLINE Vec log10 (Vec x) { return hn::Log10 (Samples(), x); }
HWY_INLINE Vec sin (Vec x) { return hn::Sin (Samples(), x); }
HWY_INLINE Vec cos (Vec x) { return hn::Cos (Samples(), x); }
HWY_INLINE Vec pow10 (Vec x) { return hn::Exp (Samples(), x * splat (2.302585092994046f)); }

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
