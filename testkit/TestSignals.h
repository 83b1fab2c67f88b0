#pragma once

// Deterministic material for the tests and the benchmarks that drive the signal chain.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>
#endif

namespace testsignals
{
constexpr float twoPi = 6.28318530717958647692f;

// A small xorshift generator: the same noise on every platform and standard library.
class Noise
{
public:
    explicit Noise (std::uint32_t seed) : state (seed == 0 ? 1u : seed) {}

    // Uniform in [-1, 1).
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float> (state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }

private:
    std::uint32_t state;
};

struct Stereo
{
    std::vector<float> left, right;

    size_t size() const noexcept { return left.size(); }
};

inline Stereo silence (size_t length) { return { std::vector<float> (length), std::vector<float> (length) }; }

// The largest difference of two renders, sample by sample; infinite when their lengths differ or
// one is empty (a render that failed).
inline float largestDifference (const Stereo& a, const Stereo& b)
{
    if (a.size() != b.size() || a.size() == 0)
        return std::numeric_limits<float>::infinity();
    float largest = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        largest = std::max ({ largest, std::abs (a.left[i] - b.left[i]), std::abs (a.right[i] - b.right[i]) });
    return largest;
}

inline float sine (float hz, double sampleRate, size_t index)
{
    const double phase = static_cast<double> (index) * static_cast<double> (hz) / sampleRate;
    return static_cast<float> (std::sin (6.283185307179586 * (phase - std::floor (phase))));
}

// Programme-like material: partly correlated noise with tones, a loud transient in the mid,
// a stretch of digital silence, a loud passage that works the glue, part of it with the right
// channel inverted so that the output heads for anti-phase.
inline Stereo programme (double sampleRate, float seconds, std::uint32_t seed = 1)
{
    const auto length = static_cast<size_t> (static_cast<double> (seconds) * sampleRate);
    Stereo s = silence (length);
    Noise shared { seed }, leftOnly { seed + 1 }, rightOnly { seed + 2 };
    const size_t transientAt = length * 30 / 100;
    const size_t silentFrom = length * 45 / 100, silentTo = length * 60 / 100;
    const size_t invertedFrom = length * 68 / 100, invertedTo = length * 85 / 100;

    for (size_t i = 0; i < length; ++i)
    {
        const float common = shared.next();
        float l = 0.18f * common + 0.06f * leftOnly.next() + 0.2f * sine (220.0f, sampleRate, i)
                + 0.08f * sine (3150.0f, sampleRate, i);
        float r = 0.18f * common + 0.06f * rightOnly.next() + 0.2f * sine (221.5f, sampleRate, i)
                - 0.05f * sine (5400.0f, sampleRate, i);

        if (i >= transientAt && i < transientAt + length / 50)
        {
            const auto t = static_cast<float> (i - transientAt) / static_cast<float> (sampleRate);
            const float hit = 0.6f * std::exp (-t * 60.0f) * sine (1800.0f, sampleRate, i);
            l += hit;
            r += hit;
        }
        if (i >= silentTo)
        {
            l = 1.6f * l + 0.25f * sine (90.0f, sampleRate, i);
            r = 1.6f * r + 0.25f * sine (90.0f, sampleRate, i);
        }
        if (i >= invertedFrom && i < invertedTo)
            r = -r;
        if (i >= silentFrom && i < silentTo)
            l = r = 0.0f;

        s.left[i] = l;
        s.right[i] = r;
    }
    return s;
}

// Runs a chain over samples [from, to) of a signal in place, in blocks of blockSize.
template <typename Chain>
void processInBlocks (Chain& chain, Stereo& signal, size_t from, size_t to, size_t blockSize)
{
    for (size_t start = from; start < to; start += blockSize)
    {
        const auto length = std::min (blockSize, to - start);
        chain.process (signal.left.data() + start, signal.right.data() + start, static_cast<int> (length));
    }
}

template <typename Chain>
void processInBlocks (Chain& chain, Stereo& signal, size_t blockSize = 512)
{
    processInBlocks (chain, signal, 0, signal.size(), blockSize);
}

// Flush-to-zero as the processor runs it, for tests that go through long silences, where
// decaying filter states would otherwise crawl through denormals.
class ScopedFlushDenormals
{
public:
#if defined(__SSE__) || defined(_M_X64)
    ScopedFlushDenormals() : saved (_mm_getcsr())
    {
        _mm_setcsr (saved | 0x8040u);
    }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }

private:
    unsigned int saved;
#else
    ScopedFlushDenormals()
    {}
#endif
};
} // namespace testsignals
