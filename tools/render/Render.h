#pragma once

#include "CommandLine.h"

namespace quorvane::render
{
// One render of IN into OUT with everything --set, --state and the side files ask for: prints
// the report on standard output and returns the exit code. Throws the usage error or failure it
// ends with; OUT is untouched by a render that fails.
int renderFile (const RenderOptions& options);

// The refusals of one render (IN into OUT) that need no reading of IN: OUT's format, files that
// may not be written or replaced, parameter IDs, whether a snapshot can be taken. Throws the
// usage error or failure that the render would end with.
void checkRequest (const RenderOptions& options);
} // namespace quorvane::render
