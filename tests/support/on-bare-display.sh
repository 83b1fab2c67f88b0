#!/bin/sh
# Runs a command on an X server of its own that no window manager, desktop or other client has
# touched, as on a render farm or under xvfb-run: nobody has made the window-manager atoms there.
set -eu
numberFile="$(mktemp)"
trap 'rm -f "$numberFile"' EXIT
# The server picks a free display number and writes it to descriptor 5.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$numberFile" >/dev/null 2>&1 &
server=$!
for _ in $(seq 100); do
    [ -s "$numberFile" ] && break
    sleep 0.1
done
[ -s "$numberFile" ] || { echo "Xvfb did not start" >&2; kill "$server" 2>/dev/null; exit 1; }
status=0
DISPLAY=":$(cat "$numberFile")" "$@" || status=$?
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
exit "$status"
