#pragma once

#include "dsp/SoundstageChain.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

class OrvalumeAudioProcessor : public juce::AudioProcessor
{
public:
    OrvalumeAudioProcessor();
    ~OrvalumeAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // The six percentage controls, in layout order; the editor builds its knobs from these.
    static constexpr std::array<const char*, 6> controlIds { "width", "harmonics", "micro_delay",
                                                             "depth", "glue", "rainbow_amount" };
    static constexpr std::array<const char*, 6> controlNames { "WIDTH", "HARMONICS", "MICRO DELAY",
                                                               "DEPTH", "GLUE", "RAINBOW AMOUNT" };

    juce::AudioProcessorValueTreeState parameterState;

private:
    quorvane::dsp::SoundstageChain chain;

public:
    // Published for the editor: the audio thread only raises inputPeak, the editor takes it
    // with an exchange; outputCorrelation is the chain's latest output correlation.
    std::atomic<float>& outputCorrelation { chain.outputCorrelation };
    std::atomic<float> inputPeak { 0.0f };

private:
    std::atomic<float>* widthParam = nullptr;
    std::atomic<float>* harmonicsParam = nullptr;
    std::atomic<float>* microDelayParam = nullptr;
    std::atomic<float>* depthParam = nullptr;
    std::atomic<float>* glueParam = nullptr;
    std::atomic<float>* rainbowAmountParam = nullptr;
    std::atomic<float>* monoBelowParam = nullptr;
    std::atomic<float>* orvalumeParam = nullptr;
    std::atomic<float>* rainbowParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvalumeAudioProcessor)
};
