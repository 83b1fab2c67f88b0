/*
 * Opens a VST3 bundle as a host would and finds its parameters by the IDs the plug-in itself uses.
 * The stages of loadVst3 build on each other: scan, create, settle the layout, prepare. A stage
 * that fails ends the load with null and a message, so findParameter is meant for an instance that
 * came through them all.
 */
#include "PluginHost.h"

namespace quorvane::hosting
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate,
                                                     int blockSize, juce::String& errorMessage)
{
    if (! bundle.exists())
    {
        errorMessage = "no plug-in at " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        errorMessage = "no VST3 plug-in found in " + bundle.getFullPathName();
        return {};
    }

    // Only the first description found is used. JUCE writes its own reason into errorMessage, so
    // the general text below only fills an empty one.
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, errorMessage);
    if (instance == nullptr)
    {
        if (errorMessage.isEmpty())
            errorMessage = "the plug-in in " + bundle.getFullPathName() + " could not be instantiated";
        return {};
    }

    // Only the first bus each way is made stereo; further buses keep their layout. This comes
    // before prepareToPlay, so the plug-in prepares for the channels it will get.
    auto layout = instance->getBusesLayout();
    if (layout.inputBuses.size() > 0)
        layout.inputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (layout.outputBuses.size() > 0)
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
    if (! instance->setBusesLayout (layout))
    {
        errorMessage = "the plug-in refused a stereo layout";
        return {};
    }

    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

juce::String vst3ParameterId (const juce::String& parameterId)
{
    // JUCE's VST3 client publishes a string ID as its 31-bit hash; the top bit is cleared
    // because some hosts mishandle negative IDs.
    const auto hash = static_cast<juce::uint32> (parameterId.hashCode()) & 0x7fffffffu;
    return juce::String (hash);
}

// Accepts the hashed ID as well as the plain one, whichever the instance reports.
juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& instance, const juce::String& parameterId)
{
    const auto published = vst3ParameterId (parameterId);
    for (auto* parameter : instance.getParameters())
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            if (withId->getParameterID() == published || withId->getParameterID() == parameterId)
                return parameter;
    return nullptr;
}
} // namespace quorvane::hosting
