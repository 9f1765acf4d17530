#!/usr/bin/env bash
# Installs what is missing, builds the app and starts it. Without a display it runs on a
# virtual one, saves a screenshot, says where, and closes the app.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build build/release --target kestrava_content_desktop
app=build/release/bin/kestrava_content_desktop

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$app"
fi

echo "No display: running the app on a virtual display for a look."
shot="$PWD/build/kestrava-screenshot.png"
bash tools/with-display.sh bash -c '
  "$1" >/dev/null 2>&1 &
  app=$!
  for _ in $(seq 1 100); do
    window=$(xdotool search --onlyvisible --name "Kestrava Content Engine" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  sleep 3
  import -window root "$2"
  [ -n "$window" ] && wmctrl -i -c "$window"
  wait "$app"
' _ "$app" "$shot"
echo "Screenshot of the running app: $shot"
