#!/usr/bin/env bash
# Fuzzes the project-file reader for a bounded time, from seeds written by
# the test fixtures of every version and the project generator.
set -euo pipefail
QV_FUZZ_MAX_LEN=200000 QV_FUZZ_SEEDS=project_fuzz_seeds \
  exec bash "$(dirname "$0")/../fuzz.sh" project_reader
