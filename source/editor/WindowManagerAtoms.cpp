// Xlib's macros (None, Bool, Status) collide with the framework's names, so this file sees no
// framework header.
#include "WindowManagerAtoms.h"

#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
 #include <X11/Xlib.h>

 #include <array>
 #include <cstdlib>
 #include <dlfcn.h>
 #include <mutex>

namespace quorvane::editor
{
namespace
{
// Xlib, opened once for the process and never closed: the framework opens and closes it again
// itself, and the connection below must outlive that. The connection is closed as the process
// (or a host's unloading of the plug-in) ends.
struct Xlib
{
    ~Xlib()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    Xlib()
    {
        library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
            return;
        initThreads = reinterpret_cast<decltype (initThreads)> (dlsym (library, "XInitThreads"));
        openDisplay = reinterpret_cast<decltype (openDisplay)> (dlsym (library, "XOpenDisplay"));
        internAtoms = reinterpret_cast<decltype (internAtoms)> (dlsym (library, "XInternAtoms"));
        sync = reinterpret_cast<decltype (sync)> (dlsym (library, "XSync"));
        closeDisplay = reinterpret_cast<decltype (closeDisplay)> (dlsym (library, "XCloseDisplay"));
    }

    bool isComplete() const
    {
        return initThreads != nullptr && openDisplay != nullptr && internAtoms != nullptr && sync != nullptr && closeDisplay != nullptr;
    }

    void* library = nullptr;
    Status (*initThreads)() = nullptr;
    Display* (*openDisplay) (const char*) = nullptr;
    Status (*internAtoms) (Display*, char**, int, Bool, Atom*) = nullptr;
    int (*sync) (Display*, Bool) = nullptr;
    int (*closeDisplay) (Display*) = nullptr;
    Display* display = nullptr;
};

std::string prepareOnce()
{
    static Xlib xlib;
    if (! xlib.isComplete())
        return "cannot load Xlib (libX11.so.6)";

    // Before any other Xlib call in the process, as Xlib asks of threaded programs.
    xlib.initThreads();
    auto* display = xlib.display = xlib.openDisplay (nullptr);
    if (display == nullptr)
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
    xlib.internAtoms (display, const_cast<char**> (names.data()), static_cast<int> (names.size()), False, atoms.data());
    xlib.sync (display, False);
    return {};
}
} // namespace

std::string prepareWindowManagerAtoms()
{
    static std::once_flag once;
    static std::string problem;
    std::call_once (once, [] { problem = prepareOnce(); });
    return problem;
}
} // namespace quorvane::editor
#else
namespace quorvane::editor
{
std::string prepareWindowManagerAtoms() { return {}; }
} // namespace quorvane::editor
#endif
