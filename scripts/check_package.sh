#!/usr/bin/env bash
# Installs the build into a staging folder and builds the Debian package,
# then checks that both hold the programs, the desktop entry, the icon and
# the udev rule.  Usage: scripts/check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --prefix "$stage/usr" >/dev/null
want=(usr/bin/morvane usr/bin/morvane-cli usr/bin/morvane-devsim
      usr/share/applications/morvane.desktop usr/share/icons/hicolor/scalable/apps/morvane.svg
      usr/lib/udev/rules.d/99-morvane-serial.rules)
status=0
for f in "${want[@]}"; do
  [ -e "$stage/$f" ] || { echo "install: missing $f"; status=1; }
done
(cd "$stage" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$stage/pkg" >/dev/null)
deb=$(ls "$stage"/pkg/*.deb)
listing=$(dpkg-deb -c "$deb")
for f in "${want[@]}"; do
  grep -q "\./$f\$" <<<"$listing" || { echo "package: missing $f"; status=1; }
done
dpkg-deb -f "$deb" Package Version Depends
exit $status
