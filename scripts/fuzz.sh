#!/usr/bin/env bash
# Builds one fuzz target, fuzz/NAME_fuzz.cpp, with clang and libFuzzer and
# runs it for a bounded time (QV_FUZZ_SECONDS, 60 by default) from its seeds
# in fuzz/corpus/NAME.  Usage: scripts/fuzz.sh NAME
set -euo pipefail
name=$1
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz"
seconds=${QV_FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_WITH_QT=OFF -DQV_WITH_BENCH=OFF >/dev/null
cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" --target "${name}_fuzz"
# New inputs go to a scratch corpus; the seeds in the repository stay as they are.
# A failing input is kept in the build directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
"$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
  "$work" "$top/fuzz/corpus/$name"
