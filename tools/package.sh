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

cmake --preset windows >/dev/null
cmake --build build/windows --target installer
cp build/windows/packages/*-setup.exe "$out"/
echo "Packages in $out:"
ls -1 "$out"
