// The signal chain inside the built bundle, driven the way a host drives it: parameters
// through the VST3 parameter interface, audio through processBlock.
#include "Parameters.h"
#include "PluginHost.h"
#include "TestSignals.h"
#include "exact/ExactChain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace parameters = quorvane::parameters;
using quorvane::parameters::snapshotOf;

namespace
{
// Runs noise or a test programme through hosted instances and checks properties of the result:
// mono stays mono, anti-phase input raises no bloom, broken samples do not spread, and the output
// follows a reference chain. HostedChain owns one plug-in instance; a test sets its parameters,
// then passes buffers that are overwritten in place. Signal history carries over from block to
// block, so comparisons between chains need the same samples in the same order. A test must check
// loaded() before it calls set() or process().
const juce::File bundle { QUORVANE_TEST_BUNDLE };
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// The value is the host's normalised one from 0 to 1, not the plain one. In the reference test
// below, 0.25 for mono_below stands beside the plain value 250, and 0.5 for width beside 50.
struct Setting
{
    const char* id;
    float normalised;
};

class HostedChain
{
public:
    // GoogleTest's fatal assertions return from the function, which a constructor does not allow.
    // The failure is only recorded here, and loaded() lets the test stop.
    HostedChain()
    {
        juce::String error;
        plugin = quorvane::hosting::loadVst3 (bundle, sampleRate, blockSize, error);
        if (plugin == nullptr)
            ADD_FAILURE() << error;
    }

    bool loaded() const { return plugin != nullptr; }

    // An unknown id ends this call at once and leaves the later settings unapplied. The assertion
    // returns from here only, so the calling test goes on with the failure recorded.
    void set (std::initializer_list<Setting> settings)
    {
        for (const auto& s : settings)
        {
            auto* parameter = quorvane::hosting::findParameter (*plugin, s.id);
            ASSERT_NE (parameter, nullptr) << s.id;
            parameter->setValueNotifyingHost (s.normalised);
        }
    }

    void process (juce::AudioBuffer<float>& buffer) { plugin->processBlock (buffer, midi); }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::MidiBuffer midi;
};

// Noise with a slow swell, left and right given as weights of one noise and a second one.
void fill (juce::AudioBuffer<float>& buffer, juce::Random& random, float leftFromSecond, float rightFromFirst,
           float rightFromSecond)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        // Both noises stay within 0.45 either way, so a left weight of 0.3 gives a peak of at most
        // 0.585. Both are drawn even when a weight is zero, so the random sequence does not depend
        // on the weights.
        const float first = 0.45f * (random.nextFloat() * 2.0f - 1.0f);
        const float second = 0.45f * (random.nextFloat() * 2.0f - 1.0f);
        buffer.setSample (0, i, first + leftFromSecond * second);
        buffer.setSample (1, i, rightFromFirst * first + rightFromSecond * second);
    }
}
} // namespace

TEST (HostedSignalChain, MonoInputStaysMonoAtAnyMacroWithTheBloomOff)
{
    HostedChain chain;
    ASSERT_TRUE (chain.loaded());
    chain.set ({ { "mono_below", 0.25f }, { "harmonics", 0.8f }, { "depth", 0.6f } });
    juce::Random random { 17 };
    juce::AudioBuffer<float> buffer { 2, blockSize }, input { 2, blockSize };

    float largestChange = 0.0f;
    // The macro goes up to 1.0 and then back to 0.5 on the same running instance, so changes in
    // both directions are covered. The width moves with it: a macro of 0.7 sets 0.65.
    for (const float macro : { 0.0f, 0.35f, 0.7f, 1.0f, 0.5f })
    {
        chain.set ({ { "orvalume", macro }, { "width", 1.0f - 0.5f * macro } });
        for (int block = 0; block < 20; ++block)
        {
            // With these weights left is the first noise and right is exactly the same value, so
            // the input is mono to the last bit.
            fill (buffer, random, 0.0f, 1.0f, 0.0f);
            input.makeCopyOf (buffer);
            chain.process (buffer);
            for (int i = 0; i < blockSize; ++i)
            {
                // Compared for exact equality, since any difference between the channels, however
                // small, is a side signal that the input did not have.
                ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i)) << "macro " << macro << ", sample " << i;
                // A chain that did nothing would also keep mono input mono. The largest change is
                // tracked to rule that out.
                largestChange = std::max (largestChange, std::abs (buffer.getSample (0, i) - input.getSample (0, i)));
            }
        }
    }
    EXPECT_GT (largestChange, 1e-3f) << "the macro must have reached the glue and the saturation";
}

TEST (HostedSignalChain, AntiPhaseInputRaisesNoBloom)
{
    // Two instances that differ only in the rainbow switch. Each has its own signal history, so
    // one instance switched between passes could not give this comparison.
    HostedChain bloomOn, bloomOff;
    ASSERT_TRUE (bloomOn.loaded() && bloomOff.loaded());
    bloomOn.set ({ { "orvalume", 0.7f }, { "rainbow", 1.0f } });
    bloomOff.set ({ { "orvalume", 0.7f } });

    juce::Random random { 23 };
    juce::AudioBuffer<float> on { 2, blockSize }, off { 2, blockSize };
    double leftRight = 0.0;
    for (int block = 0; block < 60; ++block)
    {
        // Mostly inverted, with a little of an unrelated signal so that the mid is not empty.
        fill (on, random, 0.05f, -0.8f, 0.05f);
        // Copied, not filled again: a second fill would draw new random numbers, and the outputs
        // would differ for that reason alone.
        off.makeCopyOf (on);
        bloomOn.process (on);
        bloomOff.process (off);
        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ (on.getSample (0, i), off.getSample (0, i)) << "block " << block << ", sample " << i;
            ASSERT_EQ (on.getSample (1, i), off.getSample (1, i)) << "block " << block << ", sample " << i;
            // The running sum of left times right is negative when the channels mostly oppose each
            // other. For the input, the shared noise contributes 1 times -0.8 and the second one
            // just 0.05 times 0.05.
            leftRight += static_cast<double> (on.getSample (0, i) * on.getSample (1, i));
        }
    }
    EXPECT_LT (leftRight, 0.0) << "the output must lean toward anti-phase";
}

TEST (HostedSignalChain, BrokenInputNeverProducesNonFiniteOutput)
{
    HostedChain chain;
    ASSERT_TRUE (chain.loaded());
    chain.set ({ { "orvalume", 0.8f }, { "rainbow", 1.0f }, { "mono_below", 0.3f }, { "width", 0.7f } });

    constexpr float inf = std::numeric_limits<float>::infinity();
    // The last value is finite but close to the largest float, about 3.4e38, so doubling or
    // squaring it overflows to infinity inside the chain.
    const std::array<float, 4> broken { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f };
    juce::Random random { 29 };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    for (int block = 0; block < 40; ++block)
    {
        fill (buffer, random, 0.3f, 0.6f, 0.5f);
        // Hits blocks 1, 4, 7 and so on, with three writes to each channel. The two untouched
        // blocks that follow show whether bad values linger in the chain's history.
        if (block % 3 == 1)
            for (int i = 0; i < 6; ++i)
                buffer.setSample (i % 2, random.nextInt (blockSize), broken[static_cast<size_t> (random.nextInt (4))]);

        chain.process (buffer);
        double energy = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << block << ", channel " << ch << ", sample " << i;
                energy += static_cast<double> (buffer.getSample (ch, i) * buffer.getSample (ch, i));
            }
        // Finite output alone could be had by muting. The input of an untouched block has an
        // energy of roughly 59 over both channels, so 1.0 allows for level changes but not for
        // silence.
        EXPECT_GT (energy, 1.0) << "block " << block << " should still carry the programme";
    }
}

// The bundle as a host runs it against the exact chain run here: parameters through the
// VST3 interface (values the parameters hold exactly), the programme in blocks of the host's size
// and of sizes it never announced, denormals flushed as processBlock flushes them.
TEST (HostedSignalChain, FollowsTheReferenceChainToAMillionth)
{
    HostedChain chain;
    ASSERT_TRUE (chain.loaded());
    chain.set ({ { "orvalume", 0.5f }, { "rainbow", 1.0f }, { "mono_below", 0.25f }, { "width", 0.5f } });
    quorvane::exact::ExactChain exact;
    exact.prepare (sampleRate);
    // These are the plain values of the four normalised settings given to the hosted chain above.
    // The two lists must be changed together.
    const auto plainValues = snapshotOf ({ { parameters::width, 50 }, { parameters::monoBelow, 250 }, { parameters::orvalume, 50 }, { parameters::rainbow, 1 } });

    const auto input = testsignals::programme (sampleRate, 1.0f);
    // The reference works in place on this copy, while the untouched input still feeds the hosted
    // chain.
    auto expected = input;
    float largest = 0.0f;
    size_t start = 0;
    for (size_t block = 0; start < input.size(); ++block)
    {
        // Even blocks have the announced 512 samples. Odd ones vary: block 1 has 107, block 5 has
        // 387 and block 7 has 37. The longest is 457, so the announced maximum is not exceeded,
        // and the last block is cut to what remains.
        const auto length = std::min (input.size() - start, block % 2 == 0 ? size_t { blockSize } : size_t { 37 + 70 * (block % 7) });
        juce::AudioBuffer<float> buffer { 2, static_cast<int> (length) };
        buffer.copyFrom (0, 0, input.left.data() + start, static_cast<int> (length));
        buffer.copyFrom (1, 0, input.right.data() + start, static_cast<int> (length));
        chain.process (buffer);
        {
            // The inner scope limits the flushing to the reference chain's work and keeps it away
            // from the comparison below.
            const testsignals::ScopedFlushDenormals flush;
            exact.setParameters (plainValues);
            exact.process (expected.left.data() + start, expected.right.data() + start, static_cast<int> (length));
        }
        // Keeps the worst deviation over both channels and all blocks, so the single check at the
        // end covers the whole programme.
        for (size_t i = 0; i < length; ++i)
            largest = std::max ({ largest, std::abs (buffer.getSample (0, static_cast<int> (i)) - expected.left[start + i]),
                                  std::abs (buffer.getSample (1, static_cast<int> (i)) - expected.right[start + i]) });
        start += length;
    }
    EXPECT_LT (largest, 1e-6f);
}
