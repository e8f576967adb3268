#!/bin/sh
# Product search: one keystroke's suggestions over 20,317 products. Usage: bench/run-busqueda.sh
set -eu
RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
node "$RAIZ/bench/busqueda/medir.js" "$@"
