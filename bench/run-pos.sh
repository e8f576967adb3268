#!/bin/sh
# Point-of-sale page timings. Usage: bench/run-pos.sh <build-dir>
# Uses the staged pages of the build dir; with a built sandbox it answers from the large seed.
set -eu
BUILD="${1:-build}"
RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
PAGINAS="$(find "$BUILD" -type d -name pages -path '*pages*' | head -n1)"
if [ -z "$PAGINAS" ] || [ ! -f "$PAGINAS/norvek.html" ]; then
  PAGINAS="$(mktemp -d)"
  node "$RAIZ/tools/stage-pages/stage.js" --www "$RAIZ/www" --out "$PAGINAS" --settings "$RAIZ/config/sandbox.json" \
    --example "$RAIZ/config/example-production.json" --vendor "$RAIZ/tools/stage-pages/vendor-files.json" --modules "$RAIZ/node_modules"
fi
SANDBOX_URL=""
if [ -x "$BUILD/norvek-sandbox" ]; then
  DB="$(mktemp -d)/large.db"
  # The pages are served on a loopback port of their own: a test origin, admitted with test control.
  "$BUILD/norvek-sandbox" --port 0 --db "$DB" --seed large --bind 127.0.0.1 --test-control > "$DB.log" 2>&1 &
  PID=$!
  trap 'kill $PID 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    SANDBOX_URL="$(sed -n 's/.*listening on \(http:[^ ]*\).*/\1/p' "$DB.log" | head -n1)"
    [ -n "$SANDBOX_URL" ] && break
    sleep 0.1
  done
fi
node "$RAIZ/bench/pos/medir.js" "$PAGINAS" $SANDBOX_URL
