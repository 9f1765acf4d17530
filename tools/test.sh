#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: unit,
# integration and end-to-end on a virtual display, the .deb, .rpm and Windows installer as a
# system sees them, the page in headless Chromium, bounded fuzzing, and the unit and
# integration tests again under ASan and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh

jobs=$(nproc)
failed=0
step() { echo; echo "==> $*"; }

step "formatting (the repository's .clang-format)"
git ls-files -z '*.cpp' '*.hpp' '*.h' '*.c' | xargs -0 clang-format --dry-run --Werror || failed=1

step "build (debug, warnings as errors)"
cmake --preset debug >/dev/null
cmake --build build/debug -j"$jobs"

step "unit tests"
ctest --test-dir build/debug --output-on-failure -j"$jobs" -L unit || failed=1
step "integration and end-to-end tests on a virtual display"
bash tools/with-display.sh ctest --test-dir build/debug --output-on-failure -j1 -L "integration|e2e" || failed=1

step "Linux packages of the debug build's executable, checked as a user's system would"
rm -rf build/debug/packages
if (cd build/debug && cpack -G "DEB;RPM" >/dev/null); then
  bash tools/with-display.sh python3 tests/package/linux_packages_test.py build/debug || failed=1
else
  failed=1
fi

step "the shell installed on its own; the examples built on it (find_package, pkg-config), run side by side"
bash tools/with-display.sh python3 tests/examples/installed_shell_test.py build/examples || failed=1

step "Windows executable: cross build, its header and resources, tests under wine"
bash tools/test-windows.sh || failed=1

step "Windows installer of the cross-built executable, installed and removed under wine"
if cmake --build build/windows --target installer -j"$jobs" >/dev/null; then
  python3 tests/package/windows_installer_test.py build/windows/packaging/windows/settings.nsh || failed=1
else
  failed=1
fi

step "benchmarks, each once in its quick mode (they must run; no figure is judged)"
cmake --preset release >/dev/null
if cmake --build build/release -j"$jobs" --target kestrava_content_desktop bridge_bench_probe \
    bare_bridge bare_webview page_watch wayland_watch >/dev/null; then
  python3 bench/bridge_bench.py --quick || failed=1
  python3 bench/startup_bench.py --start-only --quick || failed=1
else
  failed=1
fi

step "HUD page in headless Chromium"
(cd tests/page && npm test) || failed=1

if [ -f fuzz/run.sh ]; then
  step "fuzzing (bounded)"
  bash fuzz/run.sh || failed=1
fi

step "build with ASan and UBSan"
cmake --preset sanitize >/dev/null
cmake --build build/sanitize -j"$jobs"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# GTK, WebKit and the EGL driver keep process-lifetime allocations that LeakSanitizer would
# report as leaks; memory errors and undefined behaviour still fail the run.
export ASAN_OPTIONS=detect_leaks=0
step "unit tests under ASan and UBSan"
ctest --test-dir build/sanitize --output-on-failure -j"$jobs" -L unit || failed=1
step "integration tests under ASan and UBSan"
bash tools/with-display.sh ctest --test-dir build/sanitize --output-on-failure -j1 -L integration || failed=1

if [ "$failed" != 0 ]; then echo "SOME TESTS FAILED"; exit 1; fi
echo "ALL TESTS PASSED"
