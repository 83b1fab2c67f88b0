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
 #include "SoundstageChain.h"
 #include "PhaseSafety.h"
 #include "VectorMath-inl.h"

 #include <array>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
using OneLane = hn::CappedTag<float, 1>;

// One step of a one-pole that moves with one coefficient or another, chosen by a comparison of
// its input with its state. Both candidates are worked out and one is kept: the comparison
// then runs beside the arithmetic instead of before it, which shortens the loop from one
// sample to the next.
HWY_INLINE float choosingOnePole (float state, float x, bool useFirstWhenInputAbove, float first, float firstComplement,
                                  float second, float secondComplement)
{
    const OneLane d;
    const auto input = hn::Set (d, x);
    const auto previous = hn::Set (d, state);
    const auto withFirst = hn::Set (d, first) * previous + hn::Set (d, firstComplement) * input;
    const auto withSecond = hn::Set (d, second) * previous + hn::Set (d, secondComplement) * input;
    const auto inputAbove = useFirstWhenInputAbove ? hn::Lt (previous, input) : hn::Lt (input, previous);
    return hn::GetLane (hn::IfThenElse (inputAbove, withFirst, withSecond));
}

// One step of an envelope follower. A level equal to the envelope counts as falling: only a
// real rise uses the attack.
HWY_INLINE float follow (EnvelopeFollower& follower, float x)
{
    follower.envelope = choosingOnePole (follower.envelope, x, true, follower.attack, follower.attackComplement,
                                         follower.release, follower.releaseComplement);
    return follower.envelope;
}

// One step of the phase-safety gain toward a target: down only when the target is below it.
HWY_INLINE float moveToward (PhaseSafetyGain& phaseSafety, float target)
{
    phaseSafety.gain = choosingOnePole (phaseSafety.gain, target, false, phaseSafety.down, phaseSafety.downComplement,
                                        phaseSafety.up, phaseSafety.upComplement);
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

// Envelope followers side by side, one per lane, held in vector registers while a chunk runs
// through them. Each sample's inputs come as a row of lanes, its envelopes go out as one.
class FollowerBank
{
public:
    static constexpr size_t lanes = 8;
    using Followers = std::array<EnvelopeFollower*, lanes>; // an idle lane has none

    explicit FollowerBank (const Followers& toStep) : followers (toStep)
    {
        std::array<float, lanes> attack {}, release {}, attackComplement {}, releaseComplement {}, envelope {};
        for (size_t lane = 0; lane < lanes; ++lane)
            if (const auto* follower = followers[lane])
            {
                attack[lane] = follower->attack;
                release[lane] = follower->release;
                attackComplement[lane] = follower->attackComplement;
                releaseComplement[lane] = follower->releaseComplement;
                envelope[lane] = follower->envelope;
            }
        for (size_t g = 0; g < groups; ++g)
        {
            const size_t lane = g * groupLanes;
            attacks[g] = hn::LoadU (Group(), attack.data() + lane);
            releases[g] = hn::LoadU (Group(), release.data() + lane);
            attackComplements[g] = hn::LoadU (Group(), attackComplement.data() + lane);
            releaseComplements[g] = hn::LoadU (Group(), releaseComplement.data() + lane);
            envelopes[g] = hn::LoadU (Group(), envelope.data() + lane);
        }
    }

    void save() const
    {
        std::array<float, lanes> envelope;
        for (size_t g = 0; g < groups; ++g)
            hn::StoreU (envelopes[g], Group(), envelope.data() + g * groupLanes);
        for (size_t lane = 0; lane < lanes; ++lane)
            if (auto* follower = followers[lane])
                follower->envelope = envelope[lane];
    }

    // A level equal to the envelope counts as falling: only a real rise uses the attack. Both
    // candidates are worked out and one is kept, as in choosingOnePole.
    std::array<float, lanes> process (const float* inputs)
    {
        std::array<float, lanes> out;
        for (size_t g = 0; g < groups; ++g)
        {
            const auto x = hn::LoadU (Group(), inputs + g * groupLanes);
            const auto withAttack = attacks[g] * envelopes[g] + attackComplements[g] * x;
            const auto withRelease = releases[g] * envelopes[g] + releaseComplements[g] * x;
            envelopes[g] = hn::IfThenElse (hn::Lt (envelopes[g], x), withAttack, withRelease);
            hn::StoreU (envelopes[g], Group(), out.data() + g * groupLanes);
        }
        return out;
    }

private:
    using Group = hn::CappedTag<float, lanes>;
    static constexpr size_t groupLanes = hn::MaxLanes (Group());
    static constexpr size_t groups = lanes / groupLanes;
    using GroupVec = hn::Vec<Group>;

    Followers followers;
    GroupVec attacks[groups], releases[groups], attackComplements[groups], releaseComplements[groups], envelopes[groups];
};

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
