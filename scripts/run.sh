#!/usr/bin/env bash
# Installs what building and running the program needs, builds QVTOOLS and
# starts it in build/start, a start directory holding the files of app/data.
# Options are passed to the program (--screenshot DIR: see the README).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/setup.sh" run
cmake -S "$top" -B "$top/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQV_WITH_BENCH=OFF -DQV_WITH_TESTS=OFF >/dev/null
cmake --build "$top/build/release" --target QVTOOLS
start="$top/build/start"
mkdir -p "$start"
# A data file that changed in app/data replaces its copy; the files the
# program writes there (Settings.ini) stay.
for f in "$top"/app/data/*; do
  cmp -s "$f" "$start/$(basename "$f")" || cp "$f" "$start/"
done
cd "$start"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available: starting QVTOOLS under a virtual display (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$top/build/release/app/qt/QVTOOLS" "$@"
fi
exec "$top/build/release/app/qt/QVTOOLS" "$@"
