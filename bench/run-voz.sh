#!/bin/sh
# Spoken order → proposal: read locally over 20,317 products in node, then release → proposal on
# screen in Chromium against the sandbox's realtime peer.
# Usage: bench/run-voz.sh [--sin-chromium] [demo|large]   (the Chromium run needs the build of
# NORVEK_BUILD_DIR, default build/, and is skipped with --sin-chromium)
set -eu
RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
node "$RAIZ/bench/voz/medir.js"
case " $* " in
*" --sin-chromium "*) echo "release → proposal in Chromium: skipped (--sin-chromium)" ;;
*)
  echo
  SEMILLA=demo
  for a in "$@"; do case "$a" in demo | large) SEMILLA="$a" ;; esac; done
  NORVEK_BUILD_DIR="${NORVEK_BUILD_DIR:-$RAIZ/build}" node "$RAIZ/bench/voz/en-chromium.js" "$SEMILLA"
  ;;
esac
