#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the tools need.
# Idempotent: safe to run again on a machine that already has them.
set -euo pipefail

packages=(
  cmake make g++ pkg-config git
  juce-modules-source
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxtst-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev
  libcurl4-openssl-dev
  libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-lato
  libhidapi-dev libudev-dev
  libfftw3-dev
  libglib2.0-dev
  xvfb xauth ccache imagemagick xdotool x11-utils
  ardour
)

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
echo "setup: all packages present"
