// The rainbow bloom's allpass chains stepped in vector registers, its LFO's waves and its level
// match, in vectors of consecutive samples. Per instruction set, see VectorMath-inl.h.
#if defined(QUORVANE_DSP_RAINBOW_BLOOM_INL_H_) == defined(HWY_TARGET_TOGGLE)
 #ifdef QUORVANE_DSP_RAINBOW_BLOOM_INL_H_
  #undef QUORVANE_DSP_RAINBOW_BLOOM_INL_H_
 #else
  #define QUORVANE_DSP_RAINBOW_BLOOM_INL_H_
 #endif

 #include "RainbowBloom.h"
 #include "VectorMath-inl.h"

 #include <array>

HWY_BEFORE_NAMESPACE();
namespace quorvane::dsp::HWY_NAMESPACE
{
// The sine and cosine of the LFO's phase at the vector i.
HWY_INLINE void bloomWavesAt (BloomSignals& bloom, size_t i)
{
    const Vec bloomPhase = load (bloom.bloomPhase, i);
    store (sinOfPhase (bloomPhase), bloom.bloomSine, i);
    store (cosOfPhase (bloomPhase), bloom.bloomCosine, i);
}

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
// The bloom matched to the level of the mid above 180 Hz, at most eight times up, at the vector
// i, from the envelopes of the two there.
HWY_INLINE void matchBloomAt (Vec midBandPower, Vec bloomPower, BloomSignals& bloom, size_t i)
{
    const Vec levelMatch = stdMin (splat (8.0f), hn::Sqrt (midBandPower + splat (1e-12f)) / (hn::Sqrt (bloomPower + splat (1e-12f)) + splat (1e-6f)));
    store (levelMatch * load (bloom.bloom, i), bloom.matchedBloom, i);
}
} // namespace quorvane::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif
