#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace quorvane::render
{
// The bytes of --state, or nothing without one. Throws the failure a render ends with for a
// file that cannot be read, is empty, or is far larger than any of the plug-in's states.
std::optional<juce::MemoryBlock> readStateFile (const RenderOptions& options);

// Loads `state` (read from --state), then the --set settings on top of it. Throws a failure
// when the plug-in does not accept the state.
void applyState (juce::AudioPluginInstance& instance, const std::optional<juce::MemoryBlock>& state, const RenderOptions& options);
} // namespace quorvane::render
