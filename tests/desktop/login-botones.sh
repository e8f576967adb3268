#!/usr/bin/env bash
# The sign-in page's action buttons in the real desktop window under a private Xvfb display,
# resized to 960×640 (the smallest window) and to 1280×800 once drawn: each label stays inside
# its button.
# Usage: tests/desktop/login-botones.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"

for tam in 960x640 1280x800; do
  ancho=${tam%x*}
  alto=${tam#*x}
  sed "s/__ANCHO__/$ancho/" "$here/scripts/login-botones.js" >"$work/login-$tam.js"
  launch "login-$tam" NORVEK_TEST_SCRIPT="$work/login-$tam.js"
  # Resized once the page is drawn at the first size, as a cashier or a window manager would.
  wait_line "$work/login-$tam.out" "norvek-test: (listo|error)" 60
  win=$(xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null | head -n1)
  [ -n "$win" ] && xdotool windowsize "$win" "$ancho" "$alto"
  if wait_line "$work/login-$tam.out" "norvek-test: (botones|error)" 60; then
    linea=$(grep -oE "norvek-test: (botones|error).*" "$work/login-$tam.out" | head -n1)
    [ -n "${NORVEK_DESKTOP_LOG:-}" ] && import -window root "$work/login-$tam.png" 2>/dev/null
    check "($tam) INGRESAR and BUSCAR EMPRESA keep their labels inside them ($linea)" \
      grep -q "norvek-test: botones btningresar dentro .*, btnbuscarempresa dentro " "$work/login-$tam.out"
  else
    fail "($tam) the sign-in buttons are measured" "$(tail -n 3 "$work/login-$tam.err")"
  fi
  close_all
  await_exit "$shell_pid" 20
done

finish
