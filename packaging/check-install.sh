#!/usr/bin/env bash
# Installs the release in DIST as a user would and checks that it works from there: the archive
# unpacked into an empty folder, run with nothing of the build tree reachable; then the Debian
# package installed with apt (dpkg), the plug-ins found where hosts look and the render tool run from
# /usr/bin, and removed again without a trace.
#
#   bash packaging/check-install.sh DIST
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"

dist="$(cd "${1:?give the folder that holds the packages}" && pwd)"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || die "the packages do not match SHA256SUMS"
tarball="$(echo "$dist"/quorvane-*-linux-*.tar.gz)"
deb="$(echo "$dist"/quorvane_*.deb)"
[ -f "$tarball" ] && [ -f "$deb" ] || die "$dist holds no tarball and Debian package"
version="$(dpkg-deb -f "$deb" Version)"
case "$tarball" in *"quorvane-$version-"*) ;; *) die "the tarball $(basename "$tarball") is not of version $version" ;; esac
uri="https://vorlenplugins.com/plugins/quorvane"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# An empty home: no plug-in of the user's (~/.vst3, ~/.lv2) can stand in for the installed one.
mkdir "$scratch/home"
as_user() { env -i HOME="$scratch/home" PATH=/usr/bin:/bin "$@"; }

# render TOOL BUNDLE_FOLDER: renders the example material through the plug-in the tool finds by
# itself, and checks from the dynamic loader's log that it was the one in BUNDLE_FOLDER and that
# nothing was loaded from the project's tree.
render_with() {
    local tool="$1" expected="$2" log="$scratch/loader.log"
    as_user "$tool" --make-example "$scratch/example.wav" --force >/dev/null 2>&1 || die "$tool could not make the example material"
    as_user LD_DEBUG=files "$tool" "$scratch/example.wav" "$scratch/rendered.wav" --force --set orvalume=70 \
        >/dev/null 2>"$log" || { grep -v 'file=\|^ *[0-9]*:\s*$' "$log" >&2; die "$tool failed to render"; }
    grep -q "file=$expected/Quorvane.vst3/Contents/[^/]*/Quorvane.so .*dynamically loaded" "$log" \
        || die "$tool did not load the plug-in in $expected"
    ! grep -q "file=$QUORVANE_ROOT/" "$log" || die "$tool loaded files from the project's tree"
    [ -s "$scratch/rendered.wav" ] || die "$tool wrote no output"
}

say "the archive, unpacked into an empty folder"
mkdir "$scratch/unpacked"
tar -C "$scratch/unpacked" -xzf "$tarball"
unpacked="$(echo "$scratch"/unpacked/quorvane-*)"
grep -q "\"Version\": \"$version\"" "$unpacked/Quorvane.vst3/Contents/Resources/moduleinfo.json" \
    || die "the VST3 bundle does not say version $version"
render_with "$unpacked/quorvane-render" "$unpacked"
# lilv takes every entry of the folder for a bundle and says so for the files that are not.
grep -qxF "$uri" <<< "$(as_user LV2_PATH="$unpacked" lv2ls 2>/dev/null)" || die "lv2ls does not find the unpacked LV2 bundle"

if dpkg-query -W -f='${Status}' quorvane 2>/dev/null | grep -q "install ok installed"; then
    say "a quorvane package is installed on this machine already: left alone, the Debian package is not tried"
    exit 0
fi
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# Through apt, as the README tells users, which runs dpkg -i and dpkg -r, waiting for the package
# database while another install holds it.
apt_get() {
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -y -qq -o DPkg::Lock::Timeout=600 "$@" >"$scratch/apt.log" 2>&1 \
        || { cat "$scratch/apt.log" >&2; return 1; }
}
say "the Debian package, installed with apt"
apt_get install "$deb"
trap 'apt_get remove quorvane || true; rm -rf "$scratch"' EXIT
[ "$(dpkg-query -W -f='${Version}' quorvane)" = "$version" ] || die "dpkg does not list quorvane $version"
mapfile -t installed < <(dpkg -L quorvane | while read -r path; do [ -d "$path" ] || echo "$path"; done)
# Every bundle of the archive is installed where its hosts look.
for bundle in "$unpacked"/Quorvane.*; do
    [ -e "/usr/lib/${bundle##*.}/${bundle##*/}" ] || die "the Debian package installed no /usr/lib/${bundle##*.}/${bundle##*/}"
done
render_with /usr/bin/quorvane-render /usr/lib/vst3
# The listings are read whole first: grep -q stops at the first match, and with pipefail the
# writer's broken pipe would count as a failure.
grep -qxF "$uri" <<< "$(as_user lv2ls)" || die "lv2ls does not find the installed LV2 plug-in"
grep -q "Bundle: *file:///usr/lib/lv2/Quorvane.lv2/" <<< "$(as_user lv2info "$uri")" \
    || die "lv2info does not find the LV2 plug-in in /usr/lib/lv2"

say "removed with apt"
apt_get remove quorvane
trap 'rm -rf "$scratch"' EXIT
for path in "${installed[@]}" /usr/lib/vst3/Quorvane.vst3 /usr/lib/lv2/Quorvane.lv2 /usr/lib/clap/Quorvane.clap /usr/share/doc/quorvane; do
    [ ! -e "$path" ] || die "$path is left after the removal"
done
say "the release installs, runs and uninstalls (${#installed[@]} files)"
