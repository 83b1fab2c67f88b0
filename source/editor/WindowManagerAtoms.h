#pragma once

#include <string>

namespace quorvane::editor
{
// The framework looks the window-manager atoms up without making them, so on an X server that
// no window manager or desktop has run on (a fresh Xvfb, xvfb-run, a render farm) its first window
// fails with BadAtom and takes the host down. This connects to the display in DISPLAY, makes the
// atoms, and keeps the connection open until the process ends or unloads the plug-in: a server
// that resets when its last client leaves would forget them. Call it before anything opens a
// window; later calls do nothing. Xlib is loaded at run time, as the framework loads it, so
// nothing links against it. Returns why the display cannot be used, or nothing (also where there
// is no X11).
std::string prepareWindowManagerAtoms();
} // namespace quorvane::editor
