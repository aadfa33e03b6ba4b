#!/usr/bin/env bash
# Usage: scripts/build.sh BUILD_DIR [cmake options...] [--target TARGET...]
# Configures the build folder and builds the targets named after --target,
# or everything when none are named.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}; shift || true
options=()
targets=()
while (($#)); do
  if [ "$1" = "--target" ]; then
    shift
    targets+=("$@")
    break
  fi
  options+=("$1")
  shift
done
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
if ((${#targets[@]})); then
  cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}"
else
  cmake --build "$dir" -j"$(nproc)"
fi
