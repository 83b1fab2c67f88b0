// Xlib's macros (None, Bool, Status) collide with the framework's names, so this file sees no
// framework header.
#include "WindowManagerAtoms.h"

#include <X11/Xlib.h>

#include <array>
#include <cstdlib>

namespace quorvane::render
{
namespace
{
struct Connection
{
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = nullptr;
};
} // namespace

std::string prepareWindowManagerAtoms()
{
    static Connection connection;
    if (connection.display != nullptr)
        return {};

    // Before any other Xlib call in the process, as Xlib asks of threaded programs.
    XInitThreads();
    connection.display = XOpenDisplay (nullptr);
    if (connection.display == nullptr)
    {
        const auto* name = std::getenv ("DISPLAY");
        return "cannot open the X display " + std::string (name != nullptr ? name : "");
    }

    // The atoms a window manager makes and the framework (7 and 8) only looks up.
    std::array<const char*, 15> names { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE",
                                        "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
                                        "_NET_WM_NAME", "_NET_WM_ICON_NAME" };
    std::array<Atom, names.size()> atoms {};
    XInternAtoms (connection.display, const_cast<char**> (names.data()), static_cast<int> (names.size()), False, atoms.data());
    XSync (connection.display, False);
    return {};
}
} // namespace quorvane::render
