#pragma once

// The first stages that shape the side: the level that scales the effect amount, the harmonic
// residue and the micro delay. The band weights and the formulas around these recursive parts
// are in Widening-inl.h.
#include "ChunkSignal.h"
#include "Filters.h"
#include "Lfo.h"

#include <algorithm>
#include <array>

namespace quorvane::dsp
{
// Follows the programme's level; the effect backs off on loud material, where the same
// widening would sound larger than on quiet material.
struct LevelCompensation
{
    void prepare (float sampleRate) noexcept { level.prepare (45.0f * 0.001f, 420.0f * 0.001f, sampleRate); }
    void reset() noexcept { level.reset(); }

    EnvelopeFollower level;
};

// The distortion products of a tanh, with the offset its bias leaves taken out.
class HarmonicResidue
{
public:
    void prepare (float sampleRate) noexcept { dcBlocker.prepare (sampleRate); }
    void reset() noexcept { dcBlocker.reset(); }

    float process (float curve) noexcept { return dcBlocker.process (curve); }
    void rewind (float curve, float residue) noexcept { dcBlocker.rewind (curve, residue); }

private:
    DcBlocker dcBlocker;
};

// Two delays of a few tens of microseconds of the upper side, swept in opposite directions by
// a 0.035 Hz LFO. Both read one history: the two rings they replace were always written with
// the same samples at the same index.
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

    LfoPhase lfo;

private:
    float sampleRate = 44100.0f;
    std::array<float, ringSize + chunkSize> recent {};
    unsigned int writeIndex = 0;
};
} // namespace quorvane::dsp
