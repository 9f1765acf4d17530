#!/usr/bin/env bash
# Runs a Windows program under wine in a fixed prefix, made once (about 13 s) and then reused.
# Usage: wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# The wine server is started here, detached from our output, so that a test runner reading
# the program's output through a pipe is not held open by it; stop it with
# `WINEPREFIX=PREFIX wineserver -k` when done.
set -euo pipefail
export WINEPREFIX=$(realpath -m "$1")  # wine takes only an absolute prefix
shift
export WINEDEBUG=${WINEDEBUG:--all}
# No prompts to install the .NET and HTML engines into a fresh prefix.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEARCH=win64

mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    DISPLAY= wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1
    wineserver -w
  fi
) 9>"$WINEPREFIX.lock"
wineserver -p60 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
