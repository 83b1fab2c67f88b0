#pragma once

#include <juce_core/juce_core.h>

#include <cstdio>
#include <stdexcept>

namespace quorvane::render
{
// Exit codes, so that a script can tell a wrong command line from a failed render.
enum class ExitCode : int
{
    success = 0,
    failure = 1, // the work could not be done: unreadable input, no plug-in, a failed write
    usage = 2,   // the command line asks for something that cannot be done
};

// Anything that ends the run early. The message is one line for standard error, without the
// "quorvane-render: error:" prefix.
class ToolError : public std::runtime_error
{
public:
    ToolError (ExitCode c, const juce::String& message) : std::runtime_error (message.toStdString()), code (c) {}

    const ExitCode code;
};

// Every line the tool writes on standard error starts so: errors, warnings, notes, progress.
inline constexpr const char* linePrefix = "quorvane-render: ";

inline void say (const juce::String& line)
{
    std::fprintf (stderr, "%s%s\n", linePrefix, line.toRawUTF8());
}

inline ToolError usageError (const juce::String& message) { return { ExitCode::usage, message }; }
inline ToolError failure (const juce::String& message) { return { ExitCode::failure, message }; }
} // namespace quorvane::render
