#!/usr/bin/env bash
# Installs the Debian packages that building needs, and with "test" also those that the
# tests and benchmarks need. Idempotent: installs only what is missing.
#
#   scripts/setup.sh build   what scripts/build.sh needs: compiler, CMake, JUCE and the
#                            libraries the plug-in, the Standalone and the tools link
#   scripts/setup.sh test    that, plus GoogleTest, Google Benchmark, Xvfb, xdotool, openbox,
#                            ImageMagick, strace and Ardour (scripts/test.sh); the default
#
# Uses sudo when not run as root.
set -euo pipefail

build_packages=(
  cmake make g++ pkg-config ccache
  juce-modules-source
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxtst-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev
  libcurl4-openssl-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
  fonts-lato
  libhidapi-dev libudev-dev
  libfftw3-dev
  libglib2.0-dev
)

test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick openbox
  strace
  ardour
)

set_name="${1:-test}"

case "$set_name" in
  build) packages=("${build_packages[@]}") ;;
  test)  packages=("${build_packages[@]}" "${test_packages[@]}") ;;
  -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  *) echo "usage: scripts/setup.sh build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "setup ($set_name): all packages present"
