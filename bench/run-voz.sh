#!/bin/sh
# Spoken order → proposal, read locally over 20,317 products. Usage: bench/run-voz.sh
set -eu
RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
node "$RAIZ/bench/voz/medir.js" "$@"
