#!/usr/bin/env bash
# The customer and payment checks that differ between engines, in the real desktop window under
# a private Xvfb display against the sandbox: a mixed payment typed with decimal commas, the
# shared amount reader, an unknown RUC's message, the service log's Lima time and the ticket
# template editor's layout (a screenshot of it is kept when NORVEK_DESKTOP_LOG is set).
# Usage: tests/desktop/cobro.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox

# A RUC with a right check digit that the demo registry does not know.
ruc=$(node -e 'const b = "2055555555", p = [5, 4, 3, 2, 7, 6, 5, 4, 3, 2];
  const s = [...b].reduce((t, d, i) => t + d * p[i], 0); console.log(b + ((11 - (s % 11)) % 10));')
node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/cobro.js" "$work/cobro.js"
sed -i "s/__RUC__/$ruc/" "$work/cobro.js"

env NORVEK_TEST_SCRIPT="$work/cobro.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" "$exe" \
  >"$work/cobro.out" 2>"$work/cobro.err" &
started+=($!)

if wait_line "$work/cobro.out" "norvek-test: (fin|error)" 120; then
  sleep 0.5
  import -window root "$work/plantilla.png" 2>/dev/null
  out="$work/cobro.out"
  check "the payment panel opens on Monto Pagado" grep -q "norvek-test: foco txtmontopagado$" "$out"
  check "\"27,25\" + \"10,75\" counts as 38.00 in the mixed split" grep -q "norvek-test: mixto 27,25 + 10,75 = 38.00$" "$out"
  check "the split pays the 38.00 sale exactly" grep -q "norvek-test: pagado 38.00 vuelto 0.00$" "$out"
  for pair in "2,5 → 2.5" "1.234,5 → 1.2345" "2.5 → 2.5" "2,500 → 2.5" "abc → NaN" "-1 → -1" "1e9 → NaN"; do
    check "the shared reader: $pair" grep -qF "norvek-test: lector $pair" "$out"
  done
  check "an unknown RUC keeps its number and says why" \
    grep -qE "norvek-test: aviso No se encontraron datos para el documento $ruc\. \| numero $ruc$" "$out"
  check "the service log shows Lima time, day first" grep -qE "norvek-test: log [0-3][0-9]/[01][0-9]/20[0-9]{2} [0-2][0-9]:[0-5][0-9]:[0-5][0-9]$" "$out"
  check "the template sample is a whole ticket without a scroller of its own" \
    node -e 'const m = /muestra (\d+) px, documento (\d+) px en (\d+) px/.exec(require("fs").readFileSync(process.argv[1], "utf8"));
      process.exit(m && +m[1] > 300 && +m[2] <= +m[3] + 1 ? 0 : 1)' "$out"
  check "the logo chooser is laid out in full" node -e 'const m = /logo-local (\d+) px/.exec(require("fs").readFileSync(process.argv[1], "utf8")); process.exit(m && +m[1] >= 30 ? 0 : 1)' "$out"
  grep "norvek-test: intl-es-PE" "$out" | sed 's/^norvek-test: /# webview: /'
else
  fail "the checks run in the window" "$(tail -n 3 "$work/cobro.out") $(tail -n 3 "$work/cobro.err")"
fi
finish
