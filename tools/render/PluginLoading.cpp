#include "PluginLoading.h"

#include "PluginHost.h"
#include "ToolError.h"

namespace quorvane::render
{
juce::File defaultPluginBundle()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
#if JUCE_MAC
    return home.getChildFile ("Library/Audio/Plug-Ins/VST3/Quorvane.vst3");
#elif JUCE_WINDOWS
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getChildFile ("Common Files/VST3/Quorvane.vst3");
#else
    // The bundle that came with the tool first, so that the two are of one release: beside it
    // (the unpacked release archive), then in the library folder of the prefix it is installed
    // under (/usr/bin and /usr/lib/vst3); then the folders where VST3 hosts look.
    const auto toolFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    const juce::File candidates[] = { toolFolder.getChildFile ("Quorvane.vst3"),
                                      toolFolder.getSiblingFile ("lib/vst3/Quorvane.vst3"),
                                      home.getChildFile (".vst3/Quorvane.vst3"),
                                      juce::File ("/usr/local/lib/vst3/Quorvane.vst3"),
                                      juce::File ("/usr/lib/vst3/Quorvane.vst3") };
    for (const auto& candidate : candidates)
        if (candidate.isDirectory())
            return candidate;
    return home.getChildFile (".vst3/Quorvane.vst3");
#endif
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const RenderOptions& options, double sampleRate)
{
    const auto bundle = options.plugin.value_or (defaultPluginBundle());
    juce::String error;
    auto instance = hosting::loadVst3 (bundle, sampleRate, options.blockSize, error);
    if (instance == nullptr)
        throw failure ("cannot load the plug-in: " + error + (options.plugin.has_value() ? "" : " (install it with scripts/setup.sh or pass --plugin PATH)"));
    return instance;
}

void checkPluginLoads (const RenderOptions& options)
{
    loadPlugin (options, 48000.0);
}

void processSilentBlock (juce::AudioPluginInstance& instance, int blockSize)
{
    juce::AudioBuffer<float> silence { 2, blockSize };
    silence.clear();
    juce::MidiBuffer midi;
    instance.processBlock (silence, midi);
}

void settle (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.setNonRealtime (true);
    processSilentBlock (instance, blockSize);
    instance.releaseResources();
    instance.prepareToPlay (sampleRate, blockSize);
}
} // namespace quorvane::render
