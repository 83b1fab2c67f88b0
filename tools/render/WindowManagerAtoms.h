#pragma once

#include <string>

namespace quorvane::render
{
// The framework looks the window-manager atoms up without making them, so on an X server that
// no window manager or desktop has run on (a fresh Xvfb, xvfb-run) its first window fails
// with BadAtom. This connects to the display in DISPLAY, makes the atoms, and keeps the
// connection open until the process ends: a server that resets when its last client leaves
// would forget them. Call it before anything opens a window. Returns why the display cannot
// be used, or nothing.
std::string prepareWindowManagerAtoms();
} // namespace quorvane::render
