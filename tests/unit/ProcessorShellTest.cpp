/*
 * Questions the processor directly, with no host in between: each test builds its own instance,
 * calls it as a host would, and compares the answers or the values it publishes. Tests that run
 * audio call prepareToPlay first, then processBlock, then look at the buffer, the inputPeak meter
 * or the CPU's floating-point mode. That mode belongs to the thread, not to the processor, so the
 * test that changes it also puts it back.
 */
#include "PluginProcessor.h"

#include <gtest/gtest.h>

TEST (ProcessorShell, AnswersTheHostInEveryState)
{
    OrvalumeAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Quorvane");
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getProgramName (7), "");
    // Selecting a program that does not exist must not stick: index 0 stays current, because there
    // is just one program.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
    EXPECT_EQ (processor.outputCorrelation.load(), 1.0f);

    processor.prepareToPlay (96000.0, 64);
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}

TEST (ProcessorShell, ReleaseResourcesClearsThePublishedPeak)
{
    OrvalumeAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer { 2, 64 };
    buffer.clear();
    // The peak sits on the second channel and is negative, so a meter that read the first channel
    // alone, or forgot the absolute value, would not arrive at 0.7.
    buffer.setSample (1, 10, -0.7f);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_FLOAT_EQ (processor.inputPeak.load(), 0.7f);

    processor.releaseResources();
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
}

TEST (ProcessorShell, LeavesAOneChannelBufferAndTheMeterAlone)
{
    OrvalumeAudioProcessor processor;
    processor.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> mono { 1, 32 };
    for (int i = 0; i < 32; ++i)
        mono.setSample (0, i, 0.5f * std::sin (0.3f * static_cast<float> (i)));
    juce::AudioBuffer<float> original;
    // processBlock works in place, so the input has to be copied beforehand to have something to
    // compare with.
    original.makeCopyOf (mono);
    juce::MidiBuffer midi;

    processor.processBlock (mono, midi);

    for (int i = 0; i < 32; ++i)
        EXPECT_EQ (mono.getSample (0, i), original.getSample (0, i));
    // The sine comes close to 0.5, so a zero here means the meter was left alone, not that the
    // input was silent.
    EXPECT_EQ (processor.inputPeak.load(), 0.0f);
}

TEST (ProcessorShell, RejectsLayoutsWithoutAStereoInput)
{
    // A VST3 host cannot ask this (it re-enables a bus with its last layout), so it is
    // checked in-process.
    OrvalumeAudioProcessor processor;
    using Set = juce::AudioChannelSet;

    juce::AudioProcessor::BusesLayout disabledInput;
    disabledInput.inputBuses.add (Set::disabled());
    disabledInput.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (disabledInput));

    // Unlike the disabled input above, which is a bus with no channels, this layout has an empty
    // list of input buses.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInputBus));

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (Set::stereo());
    stereo.outputBuses.add (Set::stereo());
    EXPECT_TRUE (processor.checkBusesLayoutSupported (stereo));
}

#if defined(__SSE__) || defined(_M_X64)
 #include <xmmintrin.h>

TEST (ProcessorShell, FlushesDenormalsOnlyWhileProcessing)
{
    // Flush-to-zero and denormals-are-zero belong to the block; the host's own mode must be
    // back when processBlock returns, on the early return for a mono buffer too.
    constexpr unsigned int flushBits = 0x8040u;
    const auto hostMode = _mm_getcsr();
    // Starting with both bits clear (0x8000 flush-to-zero, 0x0040 denormals-are-zero) means that a
    // bit found set after a block was left behind by the processor.
    _mm_setcsr (hostMode & ~flushBits);

    OrvalumeAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;
    for (const int channels : { 2, 1 })
    {
        juce::AudioBuffer<float> buffer { channels, 64 };
        buffer.clear();
        processor.processBlock (buffer, midi);
        EXPECT_EQ (_mm_getcsr() & flushBits, 0u) << channels << " channel(s)";
    }
    // Later tests run on the same thread and would inherit the changed mode. EXPECT_EQ does not
    // leave the test, so a failed check still gets here.
    _mm_setcsr (hostMode);
}
#endif
