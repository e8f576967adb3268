#!/bin/sh
# The kardex of 10,000 movements: first painted day and the workbook. Usage: bench/run-kardex.sh
set -eu
RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
node "$RAIZ/bench/kardex/medir.js" "$@"
