// The LFO's shortcut: while mayWrapWithin says no wrap is in reach, the phase stepped by
// addition alone must stay below 1 for those samples, at every rate and for both LFOs, also
// where each rounded step near 1 is larger than the increment.
#include "dsp/Lfo.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (LfoPhase, NoWrapIsMissedWhereTheShortcutSaysNoneIsInReach)
{
    constexpr size_t chunk = 64; // the chain's chunk
    for (const float sampleRate : { 44100.0f, 48000.0f, 96000.0f, 192000.0f })
        for (const float frequency : { 0.011f, 0.035f }) // the bloom's and the micro delay's
        {
            quorvane::dsp::LfoPhase lfo;
            lfo.prepare (frequency, sampleRate);
            lfo.reset();
            // Over one whole period and a little more, checked from every sample.
            const auto samples = static_cast<size_t> (std::ceil (1.05f * sampleRate / frequency));
            size_t missed = 0;
            for (size_t i = 0; i < samples; ++i)
            {
                // Far from the wrap nothing can be missed (no step is four increments long).
                if (! lfo.mayWrapWithin (4 * chunk))
                {
                    lfo.advance();
                    continue;
                }
                for (size_t count = 1; count <= chunk; ++count)
                    if (! lfo.mayWrapWithin (count))
                    {
                        auto ahead = lfo;
                        for (size_t k = 0; k < count; ++k)
                            if (ahead.advanceWithoutWrap() >= 1.0f)
                            {
                                ++missed;
                                break;
                            }
                    }
                lfo.advance();
            }
            EXPECT_EQ (missed, 0u) << sampleRate << " Hz, the LFO at " << frequency << " Hz";
        }
}
