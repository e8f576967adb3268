#!/usr/bin/env bash
# The accountant's page in the real desktop window under a private Xvfb display, with no
# network: Materialize and the Material Icons font come from the asset table, so the page shows
# its teal bar, its brand and icon glyphs (not unstyled HTML or icon names spelt out), checked
# on computed styles and on the screen's pixels.
# Usage: tests/desktop/contador.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"

pixel_at() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -oE '#[0-9A-F]{6}' | head -n1; }

launch contador NORVEK_TEST_SCRIPT="$here/scripts/contador.js" NORVEK_TEST_START_URL="norvek://localhost/reportescontador.html"
out="$work/contador.out"
if wait_line "$out" "norvek-test: (fin|error)" 90; then
  # Materialize's teal darken-2 (#00796b) on its 64 px bar.
  check "the top bar has Materialize's colour and height" grep -qxF "norvek-test: nav rgb(0, 121, 107) alto 64" "$out"
  check "the brand is Materialize's white 2.1rem logo on its 15 px root" grep -qxF "norvek-test: marca rgb(255, 255, 255) 31.5px" "$out"
  # A ligature glyph is one em wide; the name spelt out in a fallback font is several times that.
  check "icons are drawn by the Material Icons font" \
    node -e 'const m = /icono "?Material Icons"? ancho (\d+) fuente true/.exec(require("fs").readFileSync(process.argv[1], "utf8")); process.exit(m && +m[1] <= 30 ? 0 : 1)' "$out"
  check "the monthly view lists the period in Materialize's select" \
    grep -qxF "norvek-test: periodos Selecciona un periodo | JULIO 2026 envoltura true" "$out"
  sleep 0.5
  import -window root "$work/contador.png" 2>/dev/null
  win=$(xdotool search --onlyvisible --name '.' 2>/dev/null | head -n1)
  info=$(xwininfo -id "$win")
  left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  bar=$(pixel_at $((left + 4)) $((top + 4)))
  page=$(pixel_at $((left + 4)) $((top + 300)))
  check "the screen shows the teal bar (got $bar) over the page's light ground (got $page)" \
    test "$bar" = "#00796B" -a "$page" = "#F5F7F6"
else
  fail "the accountant's page reports in the window" "$(tail -n 3 "$out") $(tail -n 3 "$work/contador.err")"
fi
close_all .
finish
