#!/usr/bin/env bash
# Makes the Debian package from a build tree configured for the prefix /usr, with Debian's
# own tools: `cmake --install --strip` lays the files out in a staging folder, the
# changelog and copyright go beside them, dpkg-shlibdeps reads the run-time dependencies
# from the installed binaries, dpkg-gencontrol writes the control file (version from the
# changelog, installed size) and dpkg-deb packs it. No maintainer scripts.
# Not CPack's DEB generator: it packs only what install rules place, so the changelog and
# copyright that Debian asks for would have to become install rules of every
# `cmake --install`; here they stay package-only, and the archive is written by dpkg-deb.
# Usage: tools/make-deb.sh BUILD_DIR DEBIAN_TEXTS_DIR OUT_DIR
# DEBIAN_TEXTS_DIR holds control, changelog and copyright as tools/gen_deb.py writes them.
set -euo pipefail

build=$(realpath "$1")
texts=$(realpath "$2")
out=$(realpath "$3")
package=$(sed -n 's/^Package: //p' "$texts/control")
# dpkg-shlibdeps and dpkg-gencontrol work in a source tree: debian/ with the control file
# and the changelog, and the package's files staged in debian/<package>.
work="$build/deb"
stage="$work/debian/$package"

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
if [ "$prefix" != /usr ]; then
  echo "make-deb: $build is configured for the prefix '$prefix'; a package installs under /usr" >&2
  exit 1
fi

rm -rf "$work"
mkdir -p "$stage/DEBIAN"
# Whatever the caller's umask, the package's folders and files get Debian's modes.
umask 022
DESTDIR="$stage" cmake --install "$build" --strip >/dev/null

doc="$stage/usr/share/doc/$package"
install -d "$doc"
install -m 644 "$texts/copyright" "$doc/copyright"
gzip -9n <"$texts/changelog" >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"

cp "$texts/control" "$texts/changelog" "$work/debian/"
(
  cd "$work"
  mapfile -t binaries < <(find "debian/$package" -type f \
    -exec sh -c 'readelf -h "$1" >/dev/null 2>&1' _ {} \; -print | sort)
  if [ ${#binaries[@]} -eq 0 ]; then
    echo "make-deb: no binary in $stage" >&2
    exit 1
  fi
  # What dh_strip also drops: the compiler's notes, which `cmake --install --strip` leaves.
  for binary in "${binaries[@]}"; do
    objcopy --remove-section=.comment --remove-section=.note "$binary"
  done
  dpkg-shlibdeps -Tdebian/substvars "${binaries[@]}"
  dpkg-gencontrol -p"$package" -P"debian/$package" -Tdebian/substvars
)

(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
chmod 644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

mkdir -p "$out"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" >"$work/built"
# dpkg-deb names the file <package>_<version>_<architecture>.deb.
sed -n "s/^dpkg-deb: building package '.*' in '\(.*\)'\.$/\1/p" "$work/built"
