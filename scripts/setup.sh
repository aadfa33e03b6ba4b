#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when missing.
set -euo pipefail
PKGS=(cmake g++ ninja-build pkg-config
      qt6-base-dev qt6-charts-dev libqt6opengl6-dev qt6-multimedia-dev qt6-qpa-plugins libgl-dev
      libcurl4-openssl-dev nlohmann-json3-dev libgtest-dev libgmock-dev
      gettext fonts-dejavu-core)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The compiler cache only speeds up builds after the first: the build uses it
# when it is there and does without it when it cannot be installed.
if ! command -v ccache >/dev/null; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ccache"
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends ccache ||
    { $SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends ccache; } ||
    echo "ccache could not be installed: building without it"
fi
