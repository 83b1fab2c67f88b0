#pragma once

#include <juce_core/juce_core.h>

namespace quorvane::render
{
// The whole tool for the arguments after the program name: prints what it has to say and
// returns the process exit code (see ExitCode). Runs on the message thread. `version` is what
// --version prints.
int runTool (const juce::StringArray& arguments, const juce::String& version);
} // namespace quorvane::render
