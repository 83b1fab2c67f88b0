#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace quorvane::render
{
// Where the plug-in is installed for the current user.
juce::File defaultPluginBundle();

// The plug-in of --plugin (or the installed one), prepared at `sampleRate` and the options'
// block size. Throws the failure a render ends with when it cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const RenderOptions& options, double sampleRate);

// Throws the failure that a render would end with when the plug-in cannot be loaded.
void checkPluginLoads (const RenderOptions& options);

// A host hands parameter changes to the plug-in's processor with the next block of audio: one
// block of silence does that.
void processSilentBlock (juce::AudioPluginInstance& instance, int blockSize);

// The plug-in glides from its old settings to new ones. It reads them on the next block and
// restarts its smoothing at them when prepared again, so one silent block and a fresh
// preparation make the render start exactly at the requested settings.
void settle (juce::AudioPluginInstance& instance, double sampleRate, int blockSize);
} // namespace quorvane::render
