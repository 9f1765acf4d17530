#!/usr/bin/env bash
# Builds the installer packages into build/packages: the .deb and .rpm from a release build of
# the app, and the Windows installer from the cross-built executable.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

cmake --preset package >/dev/null
cmake --build build/package
(cd build/package && cpack)
out=build/packages
mkdir -p "$out"
cp build/package/packages/*.deb build/package/packages/*.rpm "$out"/

if cmake --list-presets 2>/dev/null | grep -q '"windows"'; then
  cmake --preset windows >/dev/null
  cmake --build build/windows --target installer
  cp build/windows/packages/*.exe "$out"/
else
  echo "No Windows cross build in this tree yet: no Windows installer."
fi
echo "Packages in $out:"
ls -1 "$out"
