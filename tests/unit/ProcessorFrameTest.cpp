// processBlock hands each of the nine parameters to the signal chain as the right value: the
// processor must sound exactly like a chain given the same plain values directly.
#include "PluginProcessor.h"

#include <gtest/gtest.h>

#include <array>

using quorvane::dsp::ParameterSnapshot;
namespace parameters = quorvane::parameters;

namespace
{
// Writes a 330 Hz tone plus noise into both channels. The offset keeps the tone's phase running
// across blocks: block 3 starts at sample 768, which is 0.016 s. The generator is passed by
// reference, so its noise also continues instead of repeating in each block.
void fillProgramme (juce::AudioBuffer<float>& buffer, juce::Random& random, int offset)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto t = static_cast<float> (offset + i) / 48000.0f;
        const float tone = 0.3f * std::sin (juce::MathConstants<float>::twoPi * 330.0f * t);
        // Each channel draws its own noise, and the right one has a quieter tone, so the signal
        // has both a shared part and a stereo difference for the stages to work on.
        buffer.setSample (0, i, tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f));
        buffer.setSample (1, i, 0.8f * tone + 0.2f * (random.nextFloat() * 2.0f - 1.0f));
    }
}
} // namespace

TEST (ProcessorFrame, EveryParameterReachesItsStage)
{
    // The fields are named here, not taken from the table, so a parameter sent to the wrong
    // stage shows.
    struct Case
    {
        const parameters::Parameter& parameter;
        // A pointer to member lets each case change exactly one field of the snapshot.
        float ParameterSnapshot::*field;
        float normalised;
    };
    // Each value must differ from what the base snapshot holds, or a parameter that never arrived
    // would go unnoticed. The macro, for example, goes to 95 from a base of 60, and the bloom
    // switch goes off.
    const std::array<Case, 9> cases { {
        { parameters::width, &ParameterSnapshot::width, 0.3f },
        { parameters::harmonics, &ParameterSnapshot::harmonics, 0.0f },
        { parameters::microDelay, &ParameterSnapshot::microDelay, 0.1f },
        { parameters::depth, &ParameterSnapshot::depth, 0.2f },
        { parameters::glue, &ParameterSnapshot::glue, 0.4f },
        { parameters::rainbowAmount, &ParameterSnapshot::rainbowAmount, 0.5f },
        { parameters::monoBelow, &ParameterSnapshot::monoBelow, 0.6f },
        { parameters::orvalume, &ParameterSnapshot::orvalume, 0.95f },
        { parameters::rainbow, &ParameterSnapshot::rainbow, 0.0f },
    } };

    // Macro and bloom on, so that every control has something to scale.
    const auto base = parameters::snapshotOf ({ { parameters::orvalume, 60 }, { parameters::rainbow, 1 } });

    for (const auto& c : cases)
    {
        // A new processor and chain for each case, so no signal history is carried over from the
        // one before.
        OrvalumeAudioProcessor processor;
        auto* macro = processor.parameterState.getParameter (parameters::orvalume.id);
        auto* bloom = processor.parameterState.getParameter (parameters::rainbow.id);
        auto* parameter = processor.parameterState.getParameter (c.parameter.id);
        ASSERT_NE (parameter, nullptr) << c.parameter.id;
        // Macro and bloom are set before the parameter under test, because two of the cases are
        // these same parameters and must overwrite the base value.
        macro->setValueNotifyingHost (macro->convertTo0to1 (base.orvalume));
        bloom->setValueNotifyingHost (1.0f);
        parameter->setValueNotifyingHost (c.normalised);

        auto expected = base;
        // The chain's value comes from the parameter's own conversion, so 0.3 of the width range
        // becomes 30 with the same snapping and rounding. A value worked out separately could
        // differ in its last bit and break the exact comparison below.
        expected.*c.field = parameter->convertFrom0to1 (c.normalised);
        quorvane::dsp::SoundstageChain chain;

        processor.prepareToPlay (48000.0, 256);
        chain.prepare (48000.0);

        juce::Random random { 41 };
        juce::AudioBuffer<float> viaProcessor { 2, 256 }, direct { 2, 256 };
        juce::MidiBuffer midi;
        // 80 blocks of 256 samples are about 0.43 s at 48 kHz, which leaves time for differences
        // that build up gradually to appear.
        for (int block = 0; block < 80; ++block)
        {
            fillProgramme (viaProcessor, random, block * 256);
            // Copied before processBlock, which overwrites its buffer in place.
            direct.makeCopyOf (viaProcessor);
            processor.processBlock (viaProcessor, midi);
            chain.setParameters (expected);
            chain.process (direct.getWritePointer (0), direct.getWritePointer (1), 256);

            // Samples must be equal to the last bit. The assertion is fatal, so the first
            // difference is reported with its position and thousands of later ones are not.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (viaProcessor.getSample (ch, i), direct.getSample (ch, i))
                        << c.parameter.id << ", block " << block << ", channel " << ch << ", sample " << i;
        }
        EXPECT_EQ (processor.outputCorrelation.load(), chain.outputCorrelation.load()) << c.parameter.id;
    }
}
