#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::render
{
// The whole tool for the arguments after the program name: prints what it has to say and
// returns the process exit code (see ExitCode). Runs on the message thread.
int runTool (const juce::StringArray& arguments);

// Where the plug-in is installed for the current user.
juce::File defaultPluginBundle();
} // namespace quorvane::render
