#!/usr/bin/env bash
# Builds the driver and its tests, and the program's threaded tests (the
# list in tests/CMakeLists.txt), with ThreadSanitizer and runs them.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
jobs=$(nproc)
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
cmake -S "$top" -B "$top/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_TSAN=ON -DQV_WITH_BENCH=OFF -DQV_WITH_QT=OFF
cmake --build "$top/build/tsan" -j "$jobs" --target driver_tests threaded_tests
cd "$top/build/tsan"
ctest --output-on-failure -L "driver|threaded" -j "$jobs" --timeout 600
