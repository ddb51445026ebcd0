#!/usr/bin/env bash
# Fuzzes the readers of the start-directory files (user-interface text,
# settings, symbol tables) and the number and GBK conversions for a bounded
# time.
set -euo pipefail
exec bash "$(dirname "$0")/../fuzz.sh" startup
