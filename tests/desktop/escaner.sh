# Sourced by sale.sh, not run, after the card check (its sandbox, display and session are
# still up): the camera button of the sale screen opens the scanner dialog on the window's
# camera (WebKit's stand-in devices through the test hook NORVEK_TEST_MOCK_CAPTURE), and closing
# it lets the camera go. Uses $exe, $work, $here, $root, started[], wait_line and check/pass/fail
# from the caller.
[ "${BASH_SOURCE[0]}" != "$0" ] || { echo "escaner.sh is a part of tests/desktop/sale.sh, sourced by it: run that" >&2; exit 2; }
node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/escaner.js" "$work/escaner.js"

env NORVEK_TEST_SCRIPT="$work/escaner.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  NORVEK_TEST_MOCK_CAPTURE=1 "$exe" >"$work/escaner.out" 2>"$work/escaner.err" &
escaner_pid=$!
started+=("$escaner_pid")

if wait_line "$work/escaner.out" "norvek-test: fin" 120; then
  abierto=$(grep -o 'norvek-test: escaner abierto.*' "$work/escaner.out" | head -n1)
  check "the camera button opens the scanner on a playing camera (${abierto:-$(grep -o 'norvek-test: error.*' "$work/escaner.out" | head -n1)})" \
    grep -qE '^norvek-test: escaner abierto video [1-9][0-9]*x[1-9][0-9]* avanza=true$' "$work/escaner.out"
  check "closing the scanner lets the camera go ($(grep -o 'norvek-test: escaner cerrado.*' "$work/escaner.out" | head -n1))" \
    grep -qE '^norvek-test: escaner cerrado camara (ended|sin-pista)$' "$work/escaner.out"
else
  fail "the scanner check runs in the window" "$(tail -n 3 "$work/escaner.out") $(tail -n 3 "$work/escaner.err")"
fi
kill "$escaner_pid" 2>/dev/null
wait "$escaner_pid" 2>/dev/null
