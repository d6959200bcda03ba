#!/usr/bin/env bash
# Starts the reports viewer on the data folder of the dispatcher (or of the demo).
set -euo pipefail
build="$1"; shift
home="$1"; shift
mkdir -p "$home"
export MOVEXA_HOME="$home"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: the reports viewer is a window; start it under xvfb-run or with a display." >&2
  exit 1
fi
echo "Data folder: $home"
exec "$build/reports/MovexaReports" "$@"
