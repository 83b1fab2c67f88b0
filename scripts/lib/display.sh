# A virtual X display for the tests that open real windows. Sourced, not run.

start_virtual_display() {
    if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
        return 0
    fi
    command -v Xvfb >/dev/null 2>&1 || die "Xvfb is missing (package xvfb)"

    local number
    for number in $(seq 90 120); do
        [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ] || break
    done
    # -noreset keeps interned atoms alive when the last client leaves.
    Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    QUORVANE_XVFB_PID=$!
    export DISPLAY=":$number"

    local tries
    for tries in $(seq 1 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 || die "Xvfb did not start on $DISPLAY"

    # With no window manager nobody has interned the window-manager atoms that JUCE only
    # looks up, and its first window would fail with BadAtom. Intern them once.
    local atom
    for atom in WM_PROTOCOLS WM_TAKE_FOCUS WM_DELETE_WINDOW _NET_WM_PING WM_CHANGE_STATE WM_STATE \
                _NET_WM_WINDOW_TYPE _NET_WM_WINDOW_TYPE_NORMAL _NET_WM_STATE _NET_WM_STATE_HIDDEN \
                _NET_FRAME_EXTENTS _NET_WORKAREA _MOTIF_WM_HINTS _NET_WM_NAME _NET_WM_ICON_NAME; do
        xprop -root -f _QUORVANE_ATOM 32a -set _QUORVANE_ATOM "$atom"
    done
    xprop -root -remove _QUORVANE_ATOM
    say "virtual display $DISPLAY"
}

stop_virtual_display() {
    if [ -n "${QUORVANE_XVFB_PID:-}" ]; then
        kill "$QUORVANE_XVFB_PID" 2>/dev/null || true
        wait "$QUORVANE_XVFB_PID" 2>/dev/null || true
        unset QUORVANE_XVFB_PID
    fi
}
