// The steps of the recursive building blocks, as a vector unit makes them fast: the followers
// (and the phase-safety gain, PhaseSafetyGain-inl.h) choose a coefficient by a comparison that
// is a coin toss on noise, which only a vector select makes without a branch; and the lowpasses
// and the followers run side by side in banks, one per vector lane (the bloom's allpass chains
// likewise, RainbowBloom-inl.h). Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_FILTER_STEPS_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_FILTER_STEPS_INL_H_
  #undef QUORVANE_DSP_FILTER_STEPS_INL_H_
 #else
  #define QUORVANE_DSP_FILTER_STEPS_INL_H_
 #endif

 #include "Filters.h"
 #include "FollowerEnvelopes.h"
 #include "VectorMath-inl.h"

 #include <array>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
using OneLane = hn::CappedTag<float, 1>;
using OneLaneVec = hn::Vec<OneLane>;

// One step of a one-pole that moves with one coefficient or another, chosen by a comparison of
// its input with its state. Both candidates are worked out and one is kept: the comparison
// then runs beside the arithmetic instead of before it, which shortens the loop from one
// sample to the next. A state kept in a vector from step to step is not broadcast again at
// each one, which takes another cycle off that loop.
HWY_INLINE OneLaneVec choosingOnePole (OneLaneVec previous, float x, bool useFirstWhenInputAbove, float first, float firstComplement,
                                       float second, float secondComplement)
{
    const OneLane oneLane;
    const auto input = hn::Set (oneLane, x);
    const auto withFirst = hn::Set (oneLane, first) * previous + hn::Set (oneLane, firstComplement) * input;
    const auto withSecond = hn::Set (oneLane, second) * previous + hn::Set (oneLane, secondComplement) * input;
    const auto inputAbove = useFirstWhenInputAbove ? hn::Lt (previous, input) : hn::Lt (input, previous);
    return hn::IfThenElse (inputAbove, withFirst, withSecond);
}

// One step of an envelope follower from `envelope`, held in a vector while a run of samples
// goes through it. A level equal to the envelope counts as falling: only a real rise uses the
// attack.
HWY_INLINE OneLaneVec follow (const EnvelopeFollower& follower, OneLaneVec envelope, float x)
{
    return choosingOnePole (envelope, x, true, follower.attack, follower.attackComplement, follower.release, follower.releaseComplement);
}

// One-pole lowpasses side by side, one per lane, held in vector registers while a chunk runs
// through them; a step takes each lane's input.
template <size_t count>
class LowpassBank
{
public:
    static constexpr size_t groups = (count + maxLanes - 1) / maxLanes;
    static constexpr size_t lanes = groups * maxLanes;

    explicit LowpassBank (const std::array<OnePoleLowpass*, count>& toStep) : lowpasses (toStep)
    {
        std::array<float, lanes> pole {}, complement {}, state {};
        for (size_t lane = 0; lane < count; ++lane)
        {
            pole[lane] = lowpasses[lane]->getPole();
            complement[lane] = lowpasses[lane]->getComplement();
            state[lane] = lowpasses[lane]->getState();
        }
        for (size_t group = 0; group < groups; ++group)
        {
            poles[group] = hn::LoadU (Samples(), pole.data() + group * maxLanes);
            complements[group] = hn::LoadU (Samples(), complement.data() + group * maxLanes);
            states[group] = hn::LoadU (Samples(), state.data() + group * maxLanes);
        }
    }

    void save() const
    {
        std::array<float, lanes> state;
        for (size_t group = 0; group < groups; ++group)
            hn::StoreU (states[group], Samples(), state.data() + group * maxLanes);
        for (size_t lane = 0; lane < count; ++lane)
            lowpasses[lane]->setState (state[lane]);
    }

    Vec process (size_t group, Vec x)
    {
        states[group] = poles[group] * states[group] + complements[group] * x;
        return states[group];
    }

private:
    std::array<OnePoleLowpass*, count> lowpasses;
    Vec poles[groups], complements[groups], states[groups];
};

// Envelope followers side by side, one per lane, held in vector registers while a chunk runs
// through them. A step takes one sample's row of inputs, all eight lanes, a vector's width at a
// time.
class FollowerBank
{
public:
    static constexpr size_t lanes = FollowerEnvelopes::lanes;
    static constexpr size_t groupLanes = maxLanes;
    static constexpr size_t groups = lanes / groupLanes;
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
        for (size_t group = 0; group < groups; ++group)
        {
            const size_t lane = group * groupLanes;
            attacks[group] = hn::LoadU (Samples(), attack.data() + lane);
            releases[group] = hn::LoadU (Samples(), release.data() + lane);
            attackComplements[group] = hn::LoadU (Samples(), attackComplement.data() + lane);
            releaseComplements[group] = hn::LoadU (Samples(), releaseComplement.data() + lane);
            envelopes[group] = hn::LoadU (Samples(), envelope.data() + lane);
        }
    }

    void save() const
    {
        std::array<float, lanes> envelope;
        for (size_t group = 0; group < groups; ++group)
            hn::StoreU (envelopes[group], Samples(), envelope.data() + group * groupLanes);
        for (size_t lane = 0; lane < lanes; ++lane)
            if (auto* follower = followers[lane])
                follower->envelope = envelope[lane];
    }

    // One sample: a row of every lane's input, stepped in place into their envelopes.
    void process (float (&row)[lanes])
    {
        for (size_t group = 0; group < groups; ++group)
            hn::Store (process (group, hn::Load (Samples(), row + group * groupLanes)), Samples(), row + group * groupLanes);
    }

private:
    // A level equal to the envelope counts as falling: only a real rise uses the attack. Both
    // candidates are worked out and one is kept, as in choosingOnePole.
    Vec process (size_t group, Vec x)
    {
        Vec& envelope = envelopes[group];
        const Vec withAttack = attacks[group] * envelope + attackComplements[group] * x;
        const Vec withRelease = releases[group] * envelope + releaseComplements[group] * x;
        envelope = hn::IfThenElse (hn::Lt (envelope, x), withAttack, withRelease);
        return envelope;
    }

    Followers followers;
    Vec attacks[groups], releases[groups], attackComplements[groups], releaseComplements[groups], envelopes[groups];
};

} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
