#!/usr/bin/env bash
# Fuzzes the list-text, code-list and point-file readers for a bounded time.
set -euo pipefail
exec bash "$(dirname "$0")/../fuzz.sh" exchange
