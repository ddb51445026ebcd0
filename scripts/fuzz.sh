#!/usr/bin/env bash
# Builds one fuzz target, fuzz/NAME_fuzz.cpp, with clang and libFuzzer and
# runs it for a bounded time (QV_FUZZ_SECONDS, 60 by default) from its seeds
# in fuzz/corpus/NAME.  Usage: scripts/fuzz.sh NAME
# QV_FUZZ_MAX_LEN sets the largest input (8192 by default); QV_FUZZ_SEEDS
# names a program of the build that writes further seeds into the directory
# it is given.
set -euo pipefail
name=$1
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build/fuzz"
seconds=${QV_FUZZ_SECONDS:-60}
max_len=${QV_FUZZ_MAX_LEN:-8192}
seeds=${QV_FUZZ_SEEDS:-}
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_WITH_QT=OFF -DQV_WITH_BENCH=OFF >/dev/null
cmake --build "$build" -j "${QV_JOBS:-$(nproc)}" --target "${name}_fuzz" $seeds
# New inputs go to a scratch corpus; the seeds in the repository stay as they are.
# A failing input is kept in the build directory.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"
corpora=("$work")
[ -d "$top/fuzz/corpus/$name" ] && corpora+=("$top/fuzz/corpus/$name")
if [ -n "$seeds" ]; then
  "$(find "$build" -name "$seeds" -type f -perm -u+x | head -n 1)" "$work"
fi
"$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/artifacts/" \
  "${corpora[@]}"
