#pragma once

#include "CommandLine.h"

namespace quorvane::render
{
// The whole tool for the arguments after the program name: prints what it has to say and
// returns the process exit code (see ExitCode). Runs on the message thread. `version` is what
// --version prints.
int runTool (const juce::StringArray& arguments, const juce::String& version);

// The refusals of one render (IN into OUT) that need no reading of IN: OUT's format, files that
// may not be written or replaced, parameter IDs, whether a snapshot can be taken. Throws the
// usage error or failure that the render would end with.
void checkRequest (const RenderOptions& options);

// Throws the failure that a render would end with when the plug-in cannot be loaded.
void checkPluginLoads (const RenderOptions& options);

// Where the plug-in is installed for the current user.
juce::File defaultPluginBundle();
} // namespace quorvane::render
