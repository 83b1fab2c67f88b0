// The steps of the recursive parts, as a vector unit makes them fast: the followers and the
// phase-safety gain choose a coefficient by a comparison that is a coin toss on noise, which
// only a vector select makes without a branch; and the lowpasses, the followers and the bloom's
// allpass chains run side by side in banks, one per vector lane. Per instruction set, see
// VectorMath-inl.h.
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
    const OneLane oneLane;
    const auto input = hn::Set (oneLane, x);
    const auto previous = hn::Set (oneLane, state);
    const auto withFirst = hn::Set (oneLane, first) * previous + hn::Set (oneLane, firstComplement) * input;
    const auto withSecond = hn::Set (oneLane, second) * previous + hn::Set (oneLane, secondComplement) * input;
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

// The gains for a run of targets from the present gain on, which is not changed.
HWY_INLINE void traceGain (const PhaseSafetyGain& phaseSafety, const float* targets, float* gains, size_t from, size_t to)
{
    PhaseSafetyGain walker = phaseSafety;
    for (size_t i = from; i < to; ++i)
        gains[i] = moveToward (walker, targets[i]);
}

// The same for one target held over the whole run. The direction then changes only where the
// gain lands on the target, and the target's shares are the same every sample.
HWY_INLINE void traceGainToward (const PhaseSafetyGain& phaseSafety, float target, float* gains, size_t from, size_t to)
{
    const float downShare = phaseSafety.downComplement * target;
    const float upShare = phaseSafety.upComplement * target;
    float gain = phaseSafety.gain;
    for (size_t i = from; i < to; ++i)
    {
        gain = target < gain ? phaseSafety.down * gain + downShare : phaseSafety.up * gain + upShare;
        gains[i] = gain;
    }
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
// through them. A step takes one sample's inputs across a group of them (all eight where the
// vectors are that wide).
class FollowerBank
{
public:
    static constexpr size_t lanes = 8;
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

private:
    Followers followers;
    Vec attacks[groups], releases[groups], attackComplements[groups], releaseComplements[groups], envelopes[groups];
};

// The bloom's allpass chains, held in vector registers while a chunk runs through them.
class AllpassBank
{
public:
    explicit AllpassBank (const RainbowBloom& bloom)
    {
        for (size_t allpass = 0; allpass < 3; ++allpass)
        {
            const auto& tuning = positions[allpass];
            modulated[allpass] = tuning.modulated;
            for (size_t group = 0; group < groups; ++group)
            {
                const size_t lane = group * groupLanes;
                centre[allpass][group] = hn::LoadU (Samples(), tuning.centre.data() + lane);
                sweep[allpass][group] = hn::LoadU (Samples(), tuning.sweep.data() + lane);
                bySine[allpass][group] = hn::Ne (hn::LoadU (Samples(), tuning.bySine.data() + lane), splat (0.0f));
                state[allpass][group] = hn::LoadU (Samples(), bloom.allpassStates[allpass].data() + lane);
            }
        }
        // Lane 0 of each half takes the lowest band, lane 1 the middle one, the rest the upper.
        constexpr std::array<float, RainbowBloom::lanes> placeInHalf { 0, 1, 2, 3, 0, 1, 2, 3 };
        for (size_t group = 0; group < groups; ++group)
        {
            const Vec place = hn::LoadU (Samples(), placeInHalf.data() + group * groupLanes);
            takesLow[group] = hn::Lt (place, splat (1.0f));
            takesMiddle[group] = hn::Lt (place, splat (2.0f));
        }
    }

    void save (RainbowBloom& bloom) const
    {
        for (size_t allpass = 0; allpass < 3; ++allpass)
            for (size_t group = 0; group < groups; ++group)
                hn::StoreU (state[allpass][group], Samples(), bloom.allpassStates[allpass].data() + group * groupLanes);
    }

    // One sample through every chain, and the bloom: each band's two chains' difference,
    // halved, weighted and summed.
    template <class D = Samples>
    float process (float low, float middle, float upper, float sine, float cosine)
    {
        hn::Vec<D> outputs[groups];
        for (size_t group = 0; group < groups; ++group)
        {
            auto x = hn::IfThenElse (takesLow[group], splat (low), hn::IfThenElse (takesMiddle[group], splat (middle), splat (upper)));
            for (size_t allpass = 0; allpass < 3; ++allpass)
            {
                auto coefficient = centre[allpass][group];
                if (modulated[allpass])
                    coefficient = coefficient + sweep[allpass][group] * hn::IfThenElse (bySine[allpass][group], splat (sine), splat (cosine));
                const auto shifted = state[allpass][group] - coefficient * x;
                state[allpass][group] = x + coefficient * shifted;
                x = shifted;
            }
            outputs[group] = x;
        }

        // Unqualified calls, found in Highway's namespace once D is known: a target with one
        // lane has no halves to find, and needs none.
        std::array<float, 4> weightedCopies {};
        if constexpr (groups == 1)
        {
            const hn::Half<D> half;
            const auto copies = hn::Set (half, 0.5f) * (LowerHalf (half, outputs[0]) - UpperHalf (half, outputs[0]));
            hn::StoreU (copies * hn::LoadU (half, weights.data()), half, weightedCopies.data());
        }
        else
            for (size_t group = 0; group < groups / 2; ++group)
            {
                const auto copies = splat (0.5f) * (outputs[group] - outputs[group + groups / 2]);
                hn::StoreU (copies * hn::LoadU (D(), weights.data() + group * groupLanes), D(), weightedCopies.data() + group * groupLanes);
            }
        return weightedCopies[0] + weightedCopies[1] + weightedCopies[2];
    }

private:
    static constexpr size_t groupLanes = maxLanes;
    static constexpr size_t groups = RainbowBloom::lanes / groupLanes;
    // The chains' fixed tuning, position by position, worked out when the code is compiled.
    static constexpr std::array<RainbowBloom::Position, 3> positions { RainbowBloom::position (0), RainbowBloom::position (1),
                                                                       RainbowBloom::position (2) };
    static constexpr std::array<float, 4> weights { RainbowBloom::bandWeights[0], RainbowBloom::bandWeights[1],
                                                    RainbowBloom::bandWeights[2], 0.0f };

    Vec centre[3][groups], sweep[3][groups], state[3][groups];
    Mask bySine[3][groups];
    Mask takesLow[groups], takesMiddle[groups];
    bool modulated[3];
};
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
