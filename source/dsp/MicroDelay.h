#pragma once

// Two delays of a few tens of microseconds of the upper side, swept in opposite directions by
// a 0.035 Hz LFO. Both read one history: the two rings they replace were always written with
// the same samples at the same index. The reads are in MicroDelay-inl.h.
#include "ChunkSignal.h"
#include "Lfo.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace quorvane::dsp
{
class MicroDelay
{
public:
    // A ring this long holds the delays below 3 samples at any ordinary rate; a delay of 32
    // samples or more (above about 590 kHz) reads its position modulo 32.
    static constexpr unsigned int ringSize = 32;

    void prepare (float newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        lfo.prepare (0.035f, newSampleRate);
    }

    void reset() noexcept
    {
        lfo.reset();
        recent.fill (0.0f);
        writeIndex = 0;
    }

    // Where this chunk's input goes: right after the last ringSize samples of earlier chunks,
    // oldest first, so that sample i of the chunk sits at history()[ringSize + i].
    float* chunkInput() noexcept { return recent.data() + ringSize; }
    const float* history() const noexcept { return recent.data(); }

    void finishChunk (size_t count) noexcept
    {
        std::copy (recent.begin() + static_cast<std::ptrdiff_t> (count),
                   recent.begin() + static_cast<std::ptrdiff_t> (count + ringSize), recent.begin());
        writeIndex = static_cast<unsigned int> ((writeIndex + count) % ringSize);
    }

    // The ring index the chunk's first sample is written at: the read position is measured
    // from the index, as in a ring, which matters once a delay wraps around it.
    unsigned int getWriteIndex() const noexcept { return writeIndex; }
    float getSampleRate() const noexcept { return sampleRate; }
    // Whether every delay is shorter than the ring: both stay below 54 us and a little rounding
    // (below 60 us, up to about 530 kHz).
    bool delaysWithinOneRing() const noexcept { return sampleRate * 6e-5f < static_cast<float> (ringSize); }

    // Stepped with the band splits (see runBandSplits).
    LfoPhase lfo;

private:
    float sampleRate = 44100.0f;
    std::array<float, ringSize + chunkSize> recent {};
    unsigned int writeIndex = 0;
};

struct MicroDelaySignals
{
    ChunkSignal delayPhase, delaySine;
    ChunkSignal delayDifference; // delay A less delay B
};
} // namespace quorvane::dsp
