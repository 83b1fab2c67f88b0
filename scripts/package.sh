#!/usr/bin/env bash
# Makes the release from a clean Release build: quorvane-VERSION-linux-ARCH.tar.gz (the plug-in
# bundles, the render tool, README, LICENSE and THIRD_PARTY_NOTICES) and the Debian package
# quorvane_VERSION_ARCH.deb, with their SHA-256 sums in SHA256SUMS beside them. The version is the
# project's CMake version; what goes in is what the build's install rules name
# (packaging/Install.cmake). The binaries are checked first: they may link nothing a desktop
# machine lacks (tests/release/LinkedLibraries.cmake).
#
# QUORVANE_PACKAGE_BUILD_DIR (default build/package) is removed and built afresh;
# QUORVANE_PACKAGE_DIR (default that folder's dist/) receives the packages. The release is built
# with JUCE 8.0.6 (QUORVANE_JUCE=source unless set) and Highway linked statically.
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"

build_dir="${QUORVANE_PACKAGE_BUILD_DIR:-$QUORVANE_ROOT/build/package}"
out_dir="${QUORVANE_PACKAGE_DIR:-$build_dir/dist}"
juce_choice="${QUORVANE_PACKAGE_JUCE:-source}"
maintainer="${QUORVANE_PACKAGE_MAINTAINER:-Vorlen Plugins <packages@vorlenplugins.com>}"

for tool in dpkg-deb dpkg-shlibdeps fakeroot; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing (Debian: dpkg-dev, fakeroot)"
done

rm -rf "$build_dir"
configure "$build_dir" "$juce_choice" -DCMAKE_BUILD_TYPE=Release -DQUORVANE_HIGHWAY=bundled \
    -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCHMARKS=OFF -DQUORVANE_BUILD_TOOLS=ON
say "building the release with $(juce_of "$build_dir")"
cmake --build "$build_dir" --parallel "$QUORVANE_JOBS"

# shellcheck source=/dev/null
source "$build_dir/release.env"
version="$QUORVANE_RELEASE_VERSION"
architecture="$(dpkg --print-architecture)"
machine="$(uname -m)"
work="$build_dir/packaging"
rm -rf "$work" "$out_dir"
mkdir -p "$work" "$out_dir"

# The install tree of a system install under /usr, which the Debian package holds as it is.
root="$work/deb"
cmake --install "$build_dir" --component quorvane --prefix "$root/usr" >/dev/null
say "checking what the binaries link"
cmake -DROOT="$root" -P "$QUORVANE_ROOT/tests/release/LinkedLibraries.cmake"

# Shipped binaries without their symbol tables (the plug-ins' exported entry points stay).
mapfile -t binaries < <(find "$root" -type f -exec sh -c 'head -c4 "$1" | grep -q "^.ELF"' _ {} \; -print | sort)
[ "${#binaries[@]}" -gt 0 ] || die "the install holds no binaries"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "${binaries[@]}"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/"*

# The archive: the bundles, the tool and the texts side by side in one folder.
name="quorvane-$version-linux-$machine"
tree="$work/$name"
mkdir -p "$tree"
for folder in "$root"/usr/lib/*/; do
    cp -a "$folder"* "$tree/"
done
cp -a "$root"/usr/bin/* "$root"/usr/share/doc/quorvane/* "$tree/"
tar -C "$work" --owner=0 --group=0 --numeric-owner --sort=name -czf "$out_dir/$name.tar.gz" "$name"

# The Debian package. Its documentation folder holds the licence as Debian's copyright file and
# a changelog, and no second licence file; lintian is told why the framework's image codecs are
# inside the binaries.
doc="$root/usr/share/doc/quorvane"
{
    cat "$QUORVANE_ROOT/packaging/debian/copyright.in"
    sed -e 's/^ *$/./' -e 's/^/ /' "$QUORVANE_ROOT/LICENSE"
} > "$doc/copyright"
rm "$doc/LICENSE"
install -D -m 0644 "$QUORVANE_ROOT/packaging/debian/lintian-overrides" "$root/usr/share/lintian/overrides/quorvane"
gzip -9n "$doc/THIRD_PARTY_NOTICES" "$doc/README.md" "$doc/tools/render/README.md"
printf 'quorvane (%s) stable; urgency=medium\n\n  * Release %s.\n\n -- %s  %s\n' \
    "$version" "$version" "$maintainer" "$(date -R -d "@${SOURCE_DATE_EPOCH:-$(git -C "$QUORVANE_ROOT" log -1 --format=%ct 2>/dev/null || date +%s)}")" \
    | gzip -9n > "$doc/changelog.gz"
find "$doc" -type f -exec chmod 0644 {} +
# The tool's manual page, made from its own --help so that the two always agree.
man="$root/usr/share/man/man1"
mkdir -p "$man"
{
    printf '.TH QUORVANE-RENDER 1 "" "quorvane %s" "User Commands"\n.SH NAME\n' "$version"
    printf 'quorvane-render \\- render audio files through the Quorvane plug-in\n.SH DESCRIPTION\n.nf\n'
    "$root/usr/bin/quorvane-render" --help | sed -e 's/\\/\\e/g' -e "s/^[.']/\\\\\&&/"
    printf '.fi\n'
} | gzip -9n > "$man/quorvane-render.1.gz"
chmod 0644 "$man/quorvane-render.1.gz"

# Depends: what dpkg-shlibdeps reads from the binaries, against the packages of this system.
shlibs="$work/shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: quorvane\n\nPackage: quorvane\nArchitecture: any\n' > "$shlibs/debian/control"
depends="$(cd "$shlibs" && dpkg-shlibdeps -O "${binaries[@]/#/-e}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$depends" ] || die "dpkg-shlibdeps found no dependencies"

mkdir -p "$root/DEBIAN"
sed -e "s|@VERSION@|$version|" -e "s|@ARCHITECTURE@|$architecture|" -e "s|@MAINTAINER@|$maintainer|" \
    -e "s|@INSTALLED_SIZE@|$(du -sk --exclude=DEBIAN "$root" | cut -f1)|" -e "s|@DEPENDS@|$depends|" \
    "$QUORVANE_ROOT/packaging/debian/control.in" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -exec md5sum {} + | sort -k2) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
deb="$out_dir/quorvane_${version}_$architecture.deb"
fakeroot dpkg-deb -Zxz --build "$root" "$deb" >/dev/null

if command -v lintian >/dev/null 2>&1; then
    say "lintian"
    lintian --fail-on error "$deb" || die "lintian found errors in $(basename "$deb")"
fi

(cd "$out_dir" && sha256sum -- *.tar.gz *.deb > SHA256SUMS)
say "Depends: $depends"
while read -r sum file; do
    say "$(du -h "$out_dir/$file" | cut -f1)  $file  sha256 $sum"
done < "$out_dir/SHA256SUMS"
say "packages in ${out_dir#"$QUORVANE_ROOT"/}"
