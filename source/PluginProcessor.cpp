/*
 * Connects the signal chain to the host as a stereo JUCE plug-in. The parameter table supplies the
 * layout, the choice of text conversions and, in the constructor, a list pairing entries with the
 * atomics that hold their current values. processBlock copies those values into a snapshot, hands
 * it to the chain and lets the chain work on the buffer in place. prepareToPlay has to run first,
 * since it gives the chain its sample rate. Saving and loading go through the parameter tree as
 * XML.
 */
#include "PluginProcessor.h"
#include "editor/PluginEditor.h"
#include "dsp/Crossover.h"
#include "state/StateBlock.h"

#include <algorithm>
#include <cmath>

namespace
{
// Becomes the root tag of the XML that getStateInformation writes, so changing it changes the
// format of saved sessions.
const juce::String stateType { "QUORVANE_STATE" };
namespace crossover = quorvane::dsp::crossover;

juce::String macroValueToText (float value, int /*maximumLength*/)
{
    return juce::String (static_cast<double> (value), 1) + "%";
}

// A text that reads as no number ("nan") is taken as unreadable text, which reads as 0; an
// infinity is left to the parameter, which limits it to its range.
float numberOrZero (float value) { return std::isnan (value) ? 0.0f : value; }

float plainTextToValue (const juce::String& text) { return numberOrZero (text.getFloatValue()); }

float macroTextToValue (const juce::String& text)
{
    // Only digits and points count, so "-20" reads as 20 and "1e2" as 12.
    return text.retainCharacters ("0123456789.").getFloatValue();
}

juce::String crossoverValueToText (float value, int /*maximumLength*/)
{
    if (crossover::isOriginal (value))
        return "ORIGINAL";

    return juce::String (crossover::stepToHz (static_cast<double> (value)), 1) + " Hz";
}

float crossoverTextToValue (const juce::String& text)
{
    // The word wins over a number, so "100 original" also gives 0.
    if (text.containsIgnoreCase ("original"))
        return 0.0f;

    const auto hz = text.getDoubleValue();
    if (! (hz > 0.0)) // also catches a text that reads as NaN
        return 0.0f;

    // A positive frequency below the range lands on the lowest crossover rather than on 0, which
    // stands for ORIGINAL.
    const auto clamped = std::clamp (hz, static_cast<double> (crossover::lowestHz), static_cast<double> (crossover::highestHz));
    // The parameter's step is 1, so JUCE rounds this result to a whole step and the frequency
    // shown can differ a little from the one typed.
    return static_cast<float> (crossover::hzToStep (clamped));
}

juce::AudioParameterFloatAttributes attributesFor (const quorvane::parameters::Parameter& parameter)
{
    using quorvane::parameters::Texts;
    const auto attributes = juce::AudioParameterFloatAttributes().withLabel (parameter.label);
    switch (parameter.texts)
    {
        case Texts::macro:
            return attributes.withStringFromValueFunction (macroValueToText).withValueFromStringFunction (macroTextToValue);
        case Texts::crossover:
            return attributes.withStringFromValueFunction (crossoverValueToText).withValueFromStringFunction (crossoverTextToValue);
        case Texts::framework:
            return attributes.withValueFromStringFunction (plainTextToValue);
    }
    return attributes;
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const quorvane::parameters::Parameter& parameter)
{
    // The 1 is JUCE's version hint, which Audio Unit builds use to keep the parameter order stable
    // when later versions add parameters.
    const juce::ParameterID id { parameter.id, 1 };
    if (parameter.toggle)
        return std::make_unique<juce::AudioParameterBool> (id, parameter.name, parameter.defaultValue >= 0.5f);

    return std::make_unique<juce::AudioParameterFloat> (
        id, parameter.name, juce::NormalisableRange<float> { parameter.minimum, parameter.maximum, parameter.step },
        parameter.defaultValue, attributesFor (parameter));
}
} // namespace

OrvalumeAudioProcessor::OrvalumeAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameterState (*this, nullptr, juce::Identifier (stateType), createParameterLayout())
{
    for (size_t i = 0; i < liveValues.size(); ++i)
    {
        const auto* parameter = quorvane::parameters::all[i];
        // Looking each ID up once here spares the audio callback a string search. The pointers
        // belong to parameterState and stay valid as long as it lives.
        liveValues[i] = { parameter, parameterState.getRawParameterValue (parameter->id) };
    }
}

OrvalumeAudioProcessor::~OrvalumeAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout OrvalumeAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto* parameter : quorvane::parameters::all)
        layout.add (makeParameter (*parameter));
    return layout;
}

const juce::String OrvalumeAudioProcessor::getName() const { return "Quorvane"; }

void OrvalumeAudioProcessor::prepareToPlay (double sampleRate, int /*maximumExpectedSamplesPerBlock*/)
{
    inputPeak.store (0.0f);
    chain.prepare (sampleRate);
}

void OrvalumeAudioProcessor::releaseResources() { inputPeak.store (0.0f); }

void OrvalumeAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    // Output channels without a matching input may hold leftover data, so they are silenced first.
    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    if (buffer.getNumChannels() < 2)
        return;

    quorvane::dsp::ParameterSnapshot values {};
    // Relaxed loads are enough because no value guards another. A block may see one control's new
    // value beside another's old one; the next block reads them all again.
    for (const auto& live : liveValues)
        values.*(live.parameter->value) = live.value->load (std::memory_order_relaxed);
    chain.setParameters (values);

    const auto blockPeak = chain.process (buffer.getWritePointer (0), buffer.getWritePointer (1),
                                          buffer.getNumSamples());
    quorvane::dsp::raisePublishedPeak (inputPeak, blockPeak);
}

double OrvalumeAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool OrvalumeAudioProcessor::acceptsMidi() const { return false; }
bool OrvalumeAudioProcessor::producesMidi() const { return false; }
bool OrvalumeAudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* OrvalumeAudioProcessor::createEditor() { return new OrvalumeAudioProcessorEditor (*this); }
bool OrvalumeAudioProcessor::hasEditor() const { return true; }

// JUCE asks for at least one program, as some hosts cope badly with none.
int OrvalumeAudioProcessor::getNumPrograms() { return 1; }
int OrvalumeAudioProcessor::getCurrentProgram() { return 0; }
void OrvalumeAudioProcessor::setCurrentProgram (int) {}
const juce::String OrvalumeAudioProcessor::getProgramName (int) { return {}; }
void OrvalumeAudioProcessor::changeProgramName (int, const juce::String&) {}

void OrvalumeAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // copyState writes pending parameter values into the tree before copying it, so the XML holds
    // the current settings.
    const auto state = parameterState.copyState();
    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void OrvalumeAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A block that yields no XML leaves the present parameters untouched.
    if (const auto xml = quorvane::state::readBlock (data, sizeInBytes))
        quorvane::state::restore (parameterState, *xml);
}

bool OrvalumeAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Stereo on both sides matches processBlock, which hands channels 0 and 1 to the chain and
    // returns early when there are fewer.
    return layouts.getMainInputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

// JUCE's plug-in wrapper calls this to create an instance and takes ownership of it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new OrvalumeAudioProcessor(); }
