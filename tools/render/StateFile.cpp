#include "StateFile.h"

#include "ParameterText.h"
#include "PlainFile.h"
#include "PluginLoading.h"
#include "ToolError.h"

namespace quorvane::render
{
namespace
{
// The plug-in's own states are a few hundred bytes.
constexpr size_t largestStateFile = 1 << 20;

juce::MemoryBlock savedState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    return state;
}

// The plug-in ignores a state it cannot use without a word. Whether it took one shows in what it
// saves afterwards; so that a state which happens to match the current settings is not taken
// for a refused one, the test load goes over settings that no one would save, and then the
// instance goes back to its fresh state before the state is loaded for real.
void loadState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state, const juce::File& file, int blockSize)
{
    const auto load = [&] (const juce::MemoryBlock& block) { instance.setStateInformation (block.getData(), static_cast<int> (block.getSize())); };
    const auto fresh = savedState (instance);
    for (auto* id : parameterIds)
    {
        auto& parameter = hostedParameter (instance, id);
        parameter.setValueNotifyingHost (parameter.getValue() < 0.5f ? 0.8765f : 0.1234f);
    }
    processSilentBlock (instance, blockSize);
    const auto unlikely = savedState (instance);
    load (state);
    const auto accepted = savedState (instance) != unlikely;
    load (fresh);
    if (! accepted)
        throw failure ("the plug-in did not accept the state in " + file.getFullPathName() + " (it is not one that --save-state wrote, or it is damaged)");
    load (state);
}
} // namespace

std::optional<juce::MemoryBlock> readStateFile (const RenderOptions& options)
{
    if (! options.state.has_value())
        return std::nullopt;
    const auto name = options.state->getFullPathName();
    const auto file = PlainFile::open (*options.state, "the state file ");
    if (file->size() > static_cast<juce::int64> (largestStateFile))
        throw failure ("the state file " + name + " holds " + juce::String (file->size()) + " bytes; the plug-in's states are far smaller than "
                       + juce::File::descriptionOfSizeInBytes (static_cast<juce::int64> (largestStateFile)));
    auto state = file->readAll (largestStateFile);
    if (state.isEmpty())
        throw failure ("cannot read the state file " + name + ": it is empty");
    return state;
}

void applyState (juce::AudioPluginInstance& instance, const std::optional<juce::MemoryBlock>& state, const RenderOptions& options)
{
    if (state.has_value())
        loadState (instance, *state, *options.state, options.blockSize);
    for (const auto& [id, text] : options.settings)
    {
        auto& parameter = hostedParameter (instance, id);
        parameter.setValueNotifyingHost (valueForText (parameter, id, text));
    }
}
} // namespace quorvane::render
