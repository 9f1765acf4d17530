#!/usr/bin/env bash
# Cross-builds the Windows executable (preset "windows") and runs its checks: the image header
# and resources read back, the platform-neutral unit tests and the Win32 code under wine, and
# the executable's own launch under wine, all on a virtual display. The wine prefix is made
# once below the build tree; its server is stopped at the end so nothing lingers.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset windows >/dev/null
cmake --build build/windows -j"$(nproc)"

prefix=$(realpath -m build/windows/wine-prefix)
stop_wine() { [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; }
# A server left from an earlier run would still hold the display it started with.
stop_wine
trap stop_wine EXIT
# One at a time: the programs under wine share one display and one keyboard, and the tests found
# inside the test programs reach ctest without their display lock (`ctest -N -L wine` lists none),
# so two of them at once could take each other's keys, focus or pop-up menus. Their time limit
# does not reach ctest either: the one given here stops a hung program in minutes, not in the
# default 25.
bash tools/with-display.sh ctest --test-dir build/windows --output-on-failure -j1 --timeout 300
