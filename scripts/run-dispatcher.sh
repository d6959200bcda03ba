#!/usr/bin/env bash
# Starts the dispatcher on the embedded database in a data folder that survives rebuilds.
# Without a display it says so and runs offscreen, echoing the event list to the console.
set -euo pipefail
build="$1"; shift
home="$1"; shift
mkdir -p "$home"
export MOVEXA_HOME="$home"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: Movexa runs offscreen and prints its events here (Ctrl+C stops it)."
  export QT_QPA_PLATFORM=offscreen
  set -- --console-events "$@"
fi
echo "Data folder: $home"
exec "$build/dispatcher/Movexa" "$@"
