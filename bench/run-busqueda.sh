#!/bin/sh
# Product search: one keystroke's suggestions over 20,317 products, then a handheld scanner at 30
# keys per second on the real sale screen in Chromium over the sandbox's large seed.
# Usage: bench/run-busqueda.sh [--sin-chromium]   (the scanner run needs the build of
# NORVEK_BUILD_DIR, default build/, and is skipped with --sin-chromium)
set -eu
RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
node "$RAIZ/bench/busqueda/medir.js" "$@"
case " $* " in
*" --sin-chromium "*) echo "scanner at 30 keys/s: skipped (--sin-chromium)" ;;
*)
  echo
  NORVEK_BUILD_DIR="${NORVEK_BUILD_DIR:-$RAIZ/build}" node "$RAIZ/bench/busqueda/escaner.js"
  ;;
esac
