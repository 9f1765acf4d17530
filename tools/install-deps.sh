#!/usr/bin/env bash
# Every Debian package and npm module the build, the app and the tests need, in one list,
# so that `make run`, `make test` and CI install exactly the same things.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libegl-dev libx11-dev libxext-dev libxdamage-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-utils x11-xserver-utils openbox wmctrl imagemagick python3 weston
  chromium
  dpkg-dev rpm lintian desktop-file-utils appstream file nsis
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 lld wine wine64 icoutils
)
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
if ((${#missing[@]})); then
  $sudo apt-get -o DPkg::Lock::Timeout=300 update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}"
fi

# The Windows build compiles the Brotli decoder from Debian's source package of it.
$sudo tools/fetch-brotli-source.sh

if [ ! -d tests/page/node_modules/playwright-core ]; then
  (cd tests/page && npm ci --no-audit --no-fund 2>/dev/null || npm install --no-audit --no-fund)
fi
