#!/usr/bin/env bash
# Runs every test layer. Quiet when green (one summary per layer), the whole log of a red layer.
set -uo pipefail
# `**` in a layer's pattern reaches tests in subfolders too.
shopt -s globstar
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
export NORVEK_BUILD_DIR="$build_dir"
logs="$build_dir/test-logs"
mkdir -p "$logs"
failed_layers=()
total_pass=0
total_fail=0

count() { # log → "pass fail" from ctest, node's runner or a plain "N passed, N failed" line
  local log=$1 p f
  if grep -qE 'tests passed, [0-9]+ tests failed out of' "$log"; then
    f=$(grep -oE '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1 | awk '{print $1}')
    p=$(grep -oE 'out of [0-9]+' "$log" | tail -1 | awk '{print $3}')
    echo "$((p - f)) $f"
  elif grep -qE '^# pass [0-9]+' "$log"; then
    p=$(grep -E '^# pass [0-9]+' "$log" | tail -1 | awk '{print $3}')
    f=$(grep -E '^# fail [0-9]+' "$log" | tail -1 | awk '{print $3}')
    echo "$p ${f:-0}"
  else
    grep -oE '[0-9]+ passed, [0-9]+ failed' "$log" | tail -1 | awk '{print $1, $3}'
  fi
}

layer() { # name, what it runs (a script, or a pattern of test files), command...
  local name=$1 needs=$2; shift 2
  local log="$logs/$name.log"
  local start=$SECONDS status=0
  # A layer whose script or tests are gone fails: a lost check must not pass by vanishing.
  if { [[ $needs == *'*'* ]] && ! compgen -G "$needs" >/dev/null; } ||
     { [[ $needs != *'*'* ]] && [ ! -e "$needs" ]; }; then
    echo "== $name: FAILED, $needs is missing"
    failed_layers+=("$name")
    total_fail=$((total_fail + 1))
    return
  fi
  "$@" >"$log" 2>&1 || status=$?
  read -r p f <<<"$(count "$log")"
  p=${p:-0}; f=${f:-0}
  if [ "$status" -eq 0 ]; then
    echo "== $name: ok, $p passed ($((SECONDS - start)) s)"
  else
    cat "$log"
    echo "== $name: FAILED, $p passed, $f failed ($((SECONDS - start)) s; log: $log)"
    failed_layers+=("$name")
    [ "$f" -gt 0 ] || f=1
  fi
  total_pass=$((total_pass + p))
  total_fail=$((total_fail + f))
}

# Every layer, in this order.
layer lint scripts/lint.sh scripts/lint.sh
layer cpp "$build_dir/CTestTestfile.cmake" \
  ctest --test-dir "$build_dir" --output-on-failure -j2 --timeout 300
layer unit "tests/unit/**/*.test.js" node --test --test-concurrency=2 tests/unit/
layer e2e "tests/e2e/*.test.js" node --test --test-concurrency=2 --test-timeout=240000 tests/e2e/
layer desktop tests/desktop/run.sh tests/desktop/run.sh "$build_dir"
layer desktop-sale tests/desktop/sale.sh tests/desktop/sale.sh "$build_dir"
for extra in serial policy cobro contador camara voz webrtc asistente-demo whatsapp whatsapp-ajeno package recuperacion inventario dia-largo mostrador login-botones stock-carrito; do
  layer "desktop-$extra" "tests/desktop/$extra.sh" "tests/desktop/$extra.sh" "$build_dir"
done

echo "check: $total_pass passed, $total_fail failed"
if [ ${#failed_layers[@]} -gt 0 ]; then
  echo "check: FAILED layers: ${failed_layers[*]}"
  exit 1
fi
