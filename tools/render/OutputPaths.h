#pragma once

#include "CommandLine.h"

namespace quorvane::render
{
// An existing file is replaced only when asked to (`force`), and only if it is a plain file (or
// a link to one). A name that cannot even be looked up (too long, a loop of links on the way)
// cannot be written. `what` leads the message ("OUT ", "--report "). Throws the usage error or
// failure that a write would end with.
void checkReplaceable (const juce::String& what, const juce::File& file, bool force);

// OUT may replace an earlier render only when asked to, and may never be IN or anything but a
// plain file; side files (report, plot, state, snapshot) may not overwrite IN, OUT or each other,
// and replace only plain files.
void checkOutputs (const RenderOptions& options);
} // namespace quorvane::render
