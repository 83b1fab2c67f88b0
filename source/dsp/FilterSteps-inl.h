// The steps of the recursive parts that need a vector unit to be fast: the followers and the
// phase-safety gain choose a coefficient by a comparison that is a coin toss on noise, which
// only a vector select makes without a branch; and the bloom's six allpass chains run side by
// side, one per lane. Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_FILTER_STEPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_FILTER_STEPS_INL_H_
  #undef QUORVANE_DSP_FILTER_STEPS_INL_H_
 #else
  #define QUORVANE_DSP_FILTER_STEPS_INL_H_
 #endif

 #include "Bloom.h"
 #include "Filters.h"
 #include "PhaseSafety.h"
 #include "VectorMath-inl.h"

 #include <array>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
using OneLane = hn::CappedTag<float, 1>;

// One step of an envelope follower. A level equal to the envelope counts as falling: only a
// real rise uses the attack.
HWY_INLINE float follow (EnvelopeFollower& follower, float x)
{
    const OneLane d;
    const auto input = hn::Set (d, x);
    const auto envelope = hn::Set (d, follower.envelope);
    const auto rising = hn::Lt (envelope, input);
    const auto next = hn::IfThenElse (rising, hn::Set (d, follower.attack), hn::Set (d, follower.release)) * envelope
                    + hn::IfThenElse (rising, hn::Set (d, follower.attackComplement), hn::Set (d, follower.releaseComplement)) * input;
    follower.envelope = hn::GetLane (next);
    return follower.envelope;
}

// One step of the phase-safety gain toward a target; an equal target counts as rising.
HWY_INLINE float moveToward (PhaseSafetyGain& phaseSafety, float target)
{
    const OneLane d;
    const auto goal = hn::Set (d, target);
    const auto gain = hn::Set (d, phaseSafety.gain);
    const auto falling = hn::Lt (goal, gain);
    const auto next = hn::IfThenElse (falling, hn::Set (d, phaseSafety.down), hn::Set (d, phaseSafety.up)) * gain
                    + hn::IfThenElse (falling, hn::Set (d, phaseSafety.downComplement), hn::Set (d, phaseSafety.upComplement)) * goal;
    phaseSafety.gain = hn::GetLane (next);
    return phaseSafety.gain;
}

// The gains for a run of targets from the present gain on, which is not changed. A target the
// gain sits still at fills the run without stepping.
HWY_INLINE void traceGain (const PhaseSafetyGain& phaseSafety, const float* targets, float* gains, size_t from, size_t to)
{
    PhaseSafetyGain walker = phaseSafety;
    for (size_t i = from; i < to; ++i)
        gains[i] = moveToward (walker, targets[i]);
}

// The bloom's allpass chains, held in vector registers while a chunk runs through them.
class AllpassBank
{
public:
    explicit AllpassBank (const RainbowBloom& bloom)
    {
        for (size_t allpass = 0; allpass < 3; ++allpass)
        {
            const auto tuning = RainbowBloom::position (allpass);
            for (size_t g = 0; g < groups; ++g)
            {
                const size_t lane = g * groupLanes;
                centre[allpass][g] = hn::LoadU (Group(), tuning.centre.data() + lane);
                sweep[allpass][g] = hn::LoadU (Group(), tuning.sweep.data() + lane);
                bySine[allpass][g] = hn::Ne (hn::LoadU (Group(), tuning.bySine.data() + lane), hn::Zero (Group()));
                state[allpass][g] = hn::LoadU (Group(), bloom.allpassStates[allpass].data() + lane);
            }
        }
        for (size_t g = 0; g < groups; ++g)
        {
            const auto lane = hn::Iota (Group(), static_cast<float> (g * groupLanes));
            takesLow[g] = hn::Lt (lane, hn::Set (Group(), 2.0f));
            takesMiddle[g] = hn::Lt (lane, hn::Set (Group(), 4.0f));
        }
    }

    void save (RainbowBloom& bloom) const
    {
        for (size_t allpass = 0; allpass < 3; ++allpass)
            for (size_t g = 0; g < groups; ++g)
                hn::StoreU (state[allpass][g], Group(), bloom.allpassStates[allpass].data() + g * groupLanes);
    }

    // One sample through every chain: the 180-750 Hz band into chains 0 and 1, 750 Hz-3.2 kHz
    // into 2 and 3, the upper band into 4 and 5. Returns the difference of each band's two
    // chains, halved: three decorrelated copies of the mid.
    std::array<float, 3> process (float low, float middle, float upper, float sine, float cosine)
    {
        std::array<float, RainbowBloom::lanes> outputs;
        for (size_t g = 0; g < groups; ++g)
        {
            auto x = hn::IfThenElse (takesLow[g], hn::Set (Group(), low),
                                     hn::IfThenElse (takesMiddle[g], hn::Set (Group(), middle), hn::Set (Group(), upper)));
            for (size_t allpass = 0; allpass < 3; ++allpass)
            {
                const auto modulation = hn::IfThenElse (bySine[allpass][g], hn::Set (Group(), sine), hn::Set (Group(), cosine));
                const auto coefficient = centre[allpass][g] + sweep[allpass][g] * modulation;
                const auto y = state[allpass][g] - coefficient * x;
                state[allpass][g] = x + coefficient * y;
                x = y;
            }
            hn::StoreU (x, Group(), outputs.data() + g * groupLanes);
        }
        return { 0.5f * (outputs[0] - outputs[1]), 0.5f * (outputs[2] - outputs[3]), 0.5f * (outputs[4] - outputs[5]) };
    }

private:
    using Group = hn::CappedTag<float, RainbowBloom::lanes>;
    static constexpr size_t groupLanes = hn::MaxLanes (Group());
    static constexpr size_t groups = RainbowBloom::lanes / groupLanes;
    using GroupVec = hn::Vec<Group>;
    using GroupMask = hn::Mask<Group>;

    GroupVec centre[3][groups], sweep[3][groups], state[3][groups];
    GroupMask bySine[3][groups];
    GroupMask takesLow[groups], takesMiddle[groups];
};
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
