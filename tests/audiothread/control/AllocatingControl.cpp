// A plug-in that allocates on purpose in every block it processes: two allocations and two
// deallocations, one pair through operator new and delete (a std::vector copy) and one through
// malloc and free. Loaded by the counting host through JUCE's VST3 wrapper exactly as Quorvane is,
// it shows that the count sees what happens inside a plug-in before a zero is believed.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace
{
class AllocatingControl final : public juce::AudioProcessor
{
public:
    AllocatingControl()
        : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo()).withOutput ("Output", juce::AudioChannelSet::stereo()))
    {
        addParameter (gain = new juce::AudioParameterFloat (juce::ParameterID { "gain", 1 }, "Gain", 0.0f, 1.0f, 1.0f));
    }

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const std::vector<float> gains (channelGains);
        void* scratch = std::malloc (64);
        // Published, so that the optimiser cannot prove either allocation unused and drop it.
        planted.store (gains.data());
        planted.store (scratch);
        std::free (scratch);

        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            buffer.applyGain (channel, 0, buffer.getNumSamples(), gains[static_cast<size_t> (channel) % gains.size()] * gain->get());
    }

    const juce::String getName() const override { return "Allocating Control"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layout) const override
    {
        return layout.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
            && layout.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    juce::AudioParameterFloat* gain = nullptr;
    const std::vector<float> channelGains = std::vector<float> (2, 1.0f);
    std::atomic<const void*> planted { nullptr };
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AllocatingControl();
}
