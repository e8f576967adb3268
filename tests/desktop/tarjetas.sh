# Sourced by sale.sh, not run, once its sale is done (its sandbox, display and session are
# still up): the first family's cards and the sale screen's layout in the real window, at
# 1280×800, at 960×640 and after growing back to 1280×800. Uses $exe, $work, $here, $root,
# started[], wait_line and check/pass/fail from the caller.
[ "${BASH_SOURCE[0]}" != "$0" ] || { echo "tarjetas.sh is a part of tests/desktop/sale.sh, sourced by it: run that" >&2; exit 2; }
node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/tarjetas.js" "$work/tarjetas.js"

env NORVEK_TEST_SCRIPT="$work/tarjetas.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  "$exe" >"$work/tarjetas.out" 2>"$work/tarjetas.err" &
tarjetas_pid=$!
started+=("$tarjetas_pid")

tamano() { # width height: the window, as a window manager would resize it
  local win
  win=$(xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null | head -n1)
  [ -n "$win" ] && xdotool windowsize "$win" "$1" "$2"
}

medida() { grep -o "norvek-test: medida $1 .*" "$work/tarjetas.out" | head -n1; }
cards_ok() { # label: every card of the first family shows picture, whole name and price
  local m
  m=$(medida "$1")
  if [ -n "$m" ] && grep -qE "tarjetas [1-9][0-9]* fallos 0 " <<<"$m"; then
    pass "cards at $1 size: picture, whole name and price inside every card"
  else
    fail "cards at $1 size: picture, whole name and price inside every card" "${m:-no measure} $(grep -E 'norvek-test: error' "$work/tarjetas.out" | head -c 300)"
  fi
}

if wait_line "$work/tarjetas.out" "norvek-test: (listo|error)" 150; then
  tamano 1280 800
  wait_line "$work/tarjetas.out" "norvek-test: (achicar|error)" 60
  cards_ok inicial
  tamano 960 640
  if wait_line "$work/tarjetas.out" "norvek-test: (agrandar|error)" 60; then
    cards_ok chica
    tamano 1280 800
    if wait_line "$work/tarjetas.out" "norvek-test: (fin|error)" 60; then
      cards_ok final
      hueco=$(medida final | grep -oE 'hueco -?[0-9]+' | awk '{print $2}')
      check "after growing back the cart and summary fill the window (${hueco:-?} px left under the summary)" \
        test -n "$hueco" -a "${hueco:-999}" -lt 30
    else
      fail "the window grows back to 1280×800" "$(tail -n 2 "$work/tarjetas.out")"
    fi
  else
    fail "the window shrinks to 960×640" "$(tail -n 2 "$work/tarjetas.out")"
  fi
else
  fail "the card check runs in the window" "$(tail -n 3 "$work/tarjetas.out") $(tail -n 3 "$work/tarjetas.err")"
fi
# The next window of the check must not find this one still holding the application's name on the
# session bus: it would hand itself over to it and exit without running its script.
kill "$tarjetas_pid" 2>/dev/null
wait "$tarjetas_pid" 2>/dev/null
