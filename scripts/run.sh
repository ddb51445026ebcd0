#!/usr/bin/env bash
# Installs what is missing, builds QVTOOLS and starts it in build/start,
# a start directory holding the files of app/data.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_WITH_BENCH=OFF >/dev/null
cmake --build "$top/build/release" --target QVTOOLS
start="$top/build/start"
mkdir -p "$start"
cp -n "$top"/app/data/* "$start"/ 2>/dev/null || true
cd "$start"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available: starting QVTOOLS under a virtual display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$top/build/release/app/qt/QVTOOLS" "$@"
fi
exec "$top/build/release/app/qt/QVTOOLS" "$@"
