#!/usr/bin/env bash
# The Debian package as a user gets it: built (make package), checked by lintian, installed
# with apt-get, its desktop entry validated, the installed program started by name under
# Xvfb without a network (the site cannot be reached: the window still opens, its web
# process loads the installed module, and closing the window gives exit code 0), then
# purged, and every path it had installed checked gone.
# Installs system-wide, so it needs root or sudo; it refuses to run while the package is
# already installed, and purges what it installed however it ends.
# Usage: tools/check-package.sh   (or: make check-package)
set -euo pipefail
cd "$(dirname "$0")/.."
began=$(date +%s)

# lintian checks the package; python3-xlib lets the run check find and close the window; ip
# (iproute2) brings up the loopback of the network namespace the program runs in.
bash tools/setup-deps.sh lintian python3-xlib iproute2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# Waits for another apt-get or dpkg on the machine to finish rather than failing at once.
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=300 "$@"; }
fail() { echo "check-package: $*" >&2; exit 1; }

make package JOBS="${JOBS:-$(nproc)}"
deb=$(sed -n "s/^dpkg-deb: building package '.*' in '\(.*\)'\.$/\1/p" build-package/deb/built)
[ -f "$deb" ] || fail "make package left no package"
package=$(dpkg-deb -f "$deb" Package)
echo "check-package: $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

# Errors fail the check; warnings and notes are shown.
lintian --fail-on error --display-info "$deb"

state() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || echo not-installed; }
[ "$(state "$package")" = not-installed ] ||
  fail "$package is installed already; purge it first (apt-get purge $package)"

work=$(mktemp -d)
installed=false
finish() {
  if $installed; then apt_get purge "$package" >/dev/null || true; fi
  rm -rf "$work"
}
trap finish EXIT

installed=true
apt_get install --no-install-recommends "./${deb#"$PWD"/}"
dpkg-query -L "$package" >"$work/paths"

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
module=$(grep -E "^/usr/lib/$multiarch/.+\.so$" "$work/paths") ||
  fail "no web-process module under /usr/lib/$multiarch"
program=$(command -v quorlinth) || fail "quorlinth is not on the PATH once installed"
grep -qx "$(realpath "$program")" "$work/paths" || fail "quorlinth on the PATH is $program, not the package's"
grep -E '^/usr/share/applications/.+\.desktop$' "$work/paths" | while read -r entry; do
  desktop-file-validate "$entry"
  echo "check-package: $entry is a valid desktop entry"
done

title=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["identity"]["productName"])' config/app.json)
# Debian's own Python, the one python3-xlib is installed for.
run=(xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 tools/check_installed_run.py
     --program quorlinth --title "$title" --module "$module")
if [ "$(id -u)" -eq 0 ]; then
  # A network namespace with loopback only: the site's address cannot be reached.
  unshare -n sh -c 'ip link set lo up && exec "$@"' sh "${run[@]}"
else
  "${run[@]}"
fi

apt_get purge "$package"
installed=false
[ "$(state "$package")" = not-installed ] || fail "$package is still known to dpkg after the purge"
left=0
while read -r path; do
  [ "$path" != /. ] || continue  # dpkg lists the root folder as "/."
  [ -e "$path" ] || [ -L "$path" ] || continue
  # A folder that another package owns stays, as it should.
  if [ -d "$path" ] && [ ! -L "$path" ] && dpkg-query -S "$path" >/dev/null 2>&1; then
    continue
  fi
  echo "check-package: left after the purge: $path" >&2
  left=$((left + 1))
done <"$work/paths"
[ $left -eq 0 ] || fail "$left paths of $package are left after the purge"
echo "check-package: $package installed, ran and was purged without a trace ($(($(date +%s) - began)) s)"
