#!/usr/bin/env bash
# Runs every test layer. Quiet when green (one summary per layer), the whole log of a red layer.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
export NORVEK_BUILD_DIR="$build_dir"
logs="$build_dir/test-logs"
mkdir -p "$logs"
failed=()

layer() { # name, command...
  local name=$1; shift
  local log="$logs/$name.log"
  local start=$SECONDS
  if "$@" >"$log" 2>&1; then
    echo "== $name: ok ($((SECONDS - start)) s)"
    grep -E '^(ℹ (tests|pass|fail|skipped) |[0-9]+% tests passed|[0-9]+ passed, [0-9]+ failed)' "$log" | sed 's/^/   /'
  else
    echo "== $name: FAILED ($((SECONDS - start)) s)"
    cat "$log"
    failed+=("$name")
  fi
}

layer cpp ctest --test-dir "$build_dir" --output-on-failure -j2 --timeout 300
if compgen -G "tests/unit/*.test.js" >/dev/null || compgen -G "tests/unit/**/*.test.js" >/dev/null; then
  layer unit node --test --test-concurrency=2 tests/unit/
fi
if compgen -G "tests/e2e/*.test.js" >/dev/null; then
  layer e2e node --test --test-concurrency=2 --test-timeout=180000 tests/e2e/
fi
if [ -x tests/desktop/run.sh ]; then
  layer desktop tests/desktop/run.sh "$build_dir"
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "check: FAILED layers: ${failed[*]}"
  exit 1
fi
echo "check: all layers passed"
