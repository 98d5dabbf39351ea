#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
# Packages named as arguments are installed beside them; --fuzz adds what `make fuzz` needs
# (Clang 16 and its libFuzzer and sanitizer runtimes), which no other build uses; --format adds
# the clang-format that `make format-check` holds the sources to.
set -euo pipefail

extra=()
for argument in "$@"; do
  case "$argument" in
    --fuzz) extra+=(clang-16 libclang-rt-16-dev) ;;
    --format) extra+=(clang-format-14) ;;
    *) extra+=("$argument") ;;
  esac
done

packages=(
  build-essential cmake pkg-config python3
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev
  libcurl4-openssl-dev libbrotli-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libxtst-dev xvfb xauth dbus-x11 ca-certificates curl shared-mime-info
  binutils-mingw-w64-x86-64 desktop-file-utils
  fonts-wqy-microhei
  "${extra[@]}"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update
$sudo apt-get install -y --no-install-recommends "${missing[@]}"
