#pragma once

#include "CommandLine.h"

namespace quorvane::render
{
// Where a batch (-o DIR) renders each IN: under its own file name in DIR. Two IN with one file
// name (from two folders, or the same file twice) would write one OUT, and are refused with a
// usage error; so are names that differ only in case, which are one name on the file systems
// that ignore case.
juce::Array<juce::File> batchOutputs (const RenderOptions& options);

// Renders every IN of a batch, each in a process of its own running this tool on that one file,
// `options.jobs` (or one per core) at a time, with one line on standard error for each finished
// file. Anything that would refuse one file's render before reading it, and a plug-in that does
// not load, refuse the whole batch before any file is rendered. Returns the exit code: 0 when every file was rendered, 1 when any
// failed (the others are rendered all the same).
int renderBatch (const RenderOptions& options);
} // namespace quorvane::render
