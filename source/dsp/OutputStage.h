#pragma once

// The last stages: the side's bass taken toward mono, the glue's level detector. The gains
// around them and the saturation are in OutputStage-inl.h.
#include "ChunkSignal.h"
#include "Filters.h"

namespace quorvane::dsp
{
// The side's 12 dB/octave high-pass at the crossover, on a coefficient that glides with the
// "mono_below" control, so it is handed in for every sample.
class BassMono
{
public:
    void reset() noexcept
    {
        first.reset();
        second.reset();
    }

    void setCoefficient (float pole) noexcept
    {
        first.setCoefficient (pole);
        second.setCoefficient (pole);
    }

    struct Run
    {
        ChunkSignal firstState, secondState, highpassed;
    };

    void run (const ChunkSignal& side, const ChunkSignal& coefficient, Run& out, size_t from, size_t to) noexcept
    {
        for (size_t i = from; i < to; ++i)
        {
            setCoefficient (coefficient[i]);
            const float once = side[i] - first.process (side[i]);
            out.firstState[i] = first.getState();
            out.highpassed[i] = once - second.process (once);
            out.secondState[i] = second.getState();
        }
    }

    void rewind (const Run& run, size_t i) noexcept
    {
        first.setState (run.firstState[i]);
        second.setState (run.secondState[i]);
    }

private:
    OnePoleLowpass first, second;
};

// One detector for both channels, so that the level reduction never shifts the image.
class Glue
{
public:
    void prepare (float sampleRate) noexcept { peak.prepare (28.0f * 0.001f, 190.0f * 0.001f, sampleRate); }
    void reset() noexcept { peak.reset(); }

    void run (const ChunkSignal& level, ChunkSignal& envelope, size_t from, size_t to) noexcept
    {
        for (size_t i = from; i < to; ++i)
            envelope[i] = peak.process (level[i]);
    }

    void rewind (const ChunkSignal& envelope, size_t i) noexcept { peak.setEnvelope (envelope[i]); }

private:
    EnvelopeFollower peak;
};
} // namespace quorvane::dsp
