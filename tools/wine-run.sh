#!/usr/bin/env bash
# Runs a Windows program under wine in a fixed prefix, made once (about 13 s) and then reused.
# Usage: wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# Stop the prefix's wine server with `WINEPREFIX=PREFIX wineserver -k` when done.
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

# Wine starts helper processes of its own (services, device drivers) from whichever program
# comes first, and they inherit its standard streams: a pipe handed to them would stay open
# after the program ends. The program writes to files here instead, passed on once it ends.
output=$(mktemp)
errors=$(mktemp)
trap 'rm -f "$output" "$errors"' EXIT
status=0
# A program that hangs (a dialog nobody answers) is stopped here: killing this script alone would
# leave it running, and whoever waits on its output waiting with it.
run() {
  status=0
  timeout -k 5 "${WINE_RUN_TIMEOUT:-300}" wine "$@" </dev/null >"$output" 2>"$errors" || status=$?
}
run "$@"
# Now and then wine fails before the program starts (a server that was just ending its
# persistence as the program came). A test program's first line is always its banner, so one that
# failed having printed nothing never ran: it is started once more. One that ran and failed has
# said something, and its failure stands; other programs are never started twice.
if [[ "$1" == *_test.exe ]] && [ "$status" != 0 ] && [ ! -s "$output" ] && [ ! -s "$errors" ]; then
  wineserver -p60 </dev/null >/dev/null 2>&1 || true
  run "$@"
fi
cat "$output"
cat "$errors" >&2
exit "$status"
