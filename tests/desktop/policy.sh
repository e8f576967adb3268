#!/usr/bin/env bash
# What the real desktop window lets pages do beyond their own origin, under a private Xvfb
# display: no address reaches the desktop or an outside server without a person's click, a
# clicked WhatsApp link does; a blob or data document the page made never runs in a window of
# its own (clicked, it is saved); a page process that keeps crashing ends on the shell's error page,
# whose retry works; files and blobs are readable on the shell's origin; the dialogs and the
# webview's own texts are Spanish on a machine set to English; downloads keep plain names.
# Usage: tests/desktop/policy.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"

main_window() { xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null | head -n1; }
stop_shell() { # closes every window (error pages and pop-ups too), then makes sure the shell is gone
  close_all .
  local deadline=$((SECONDS + 20))
  while kill -0 "$shell_pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  kill "$shell_pid" 2>/dev/null
  wait "$shell_pid" 2>/dev/null
}
count() { grep -c -E -- "$2" "$1" 2>/dev/null; }
wait_count() { # file pattern n seconds: until the pattern has matched n lines
  local deadline=$((SECONDS + $4))
  until [ "$(count "$1" "$2")" -ge "$3" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
click_at() { xdotool mousemove "$1" "$2" click 1; }
centre_of_window() { # → "x y" of the main window's centre on the screen
  local info
  info=$(xwininfo -id "$(main_window)")
  awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
       /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x + int(w / 2), y + int(h / 2)}' <<<"$info"
}
# The shell's own texts must not follow the machine's English.
english=(LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 LANGUAGE=en)

# --- outside addresses ----------------------------------------------------------------------
# A local web server stands for an outside site; it must never hear from the window.
python3 -u -m http.server 0 --bind 127.0.0.1 >"$work/outside.log" 2>&1 &
started+=($!)
wait_line "$work/outside.log" 'Serving HTTP on .* port [0-9]+' 10
port=$(grep -oE 'port [0-9]+' "$work/outside.log" | head -n1 | awk '{print $2}')
sed "s/__PORT__/$port/" "$here/scripts/outside.js" >"$work/outside.js"
launch outside NORVEK_TEST_SCRIPT="$work/outside.js" NORVEK_TEST_RECORD_HAND_OFFS=1
if wait_line "$work/outside.out" 'norvek-test: ready' 90; then
  for refused in 'smb://x/compartido' 'x-inventado://abrir' "http://127.0.0.1:$port/ventana" \
    'mailto:ventas@example.com' "http://127.0.0.1:$port/formulario" \
    "http://127.0.0.1:$port/pagina"; do
    check "a script's $refused goes nowhere" \
      grep -qxF "norvek-test: refused $refused" "$work/outside.out"
  done
  check "the page stays in the window" grep -qE '^norvek-test: still norvek://localhost/' "$work/outside.out"
  read -r x y <<<"$(centre_of_window)"
  click_at "$x" "$y"
  check "a clicked WhatsApp link is handed to the desktop" \
    wait_line "$work/outside.out" '^norvek-test: hand-off https://wa\.me/51987654321\?text=Hola$' 30
  check "nothing else was handed to the desktop" \
    test "$(grep -c 'norvek-test: hand-off' "$work/outside.out")" -eq 1
  check "the outside server received no request, the form post included" \
    bash -c "! grep -qE '\"(GET|POST|HEAD) ' '$work/outside.log'"
else
  fail "the outside-address page runs" "$(tail -n 3 "$work/outside.err")"
fi
stop_shell

# --- documents the page makes: never a window of their own ---------------------------------
launch blob NORVEK_TEST_SCRIPT="$here/scripts/blob-window.js" NORVEK_TEST_RECORD_HAND_OFFS=1
if wait_line "$work/blob.out" '^norvek-test: scripted ' 90; then
  check "a script's blob and data windows and page move go nowhere, the storage untouched" \
    grep -qE '^norvek-test: scripted intacto norvek://localhost/' "$work/blob.out"
  check "window.open of a blob by script is refused" grep -qE '^norvek-test: refused blob:norvek://localhost/' "$work/blob.out"
  check "window.open of a data document by script is refused" grep -qE '^norvek-test: refused data:text/html' "$work/blob.out"
  for step in blob-link blob-open data-link named-blob-link; do
    if wait_line "$work/blob.out" "^norvek-test: ready $step\$" 30; then
      read -r x y <<<"$(centre_of_window)"
      click_at "$x" "$y"
      check "$step: clicked, the storage is untouched" wait_line "$work/blob.out" "^norvek-test: after $step intacto\$" 30
    else
      fail "$step is offered" "$(grep norvek-test "$work/blob.out" | tail -n 2)"
    fi
  done
  check "the clicked documents are saved as files" \
    test "$(grep -cE '^norvek-test: download (blob|data):' "$work/blob.out")" -ge 3
  check "a blob link with a file name is saved under it" wait_line "$HOME/Descargas/nota.txt" '^hola$' 30
  check "no window of a page-made document opened" \
    test -z "$(xdotool search --onlyvisible --name 'robado' 2>/dev/null)"
  check "only the shop's window is open" \
    test "$(xdotool search --onlyvisible --name '.' 2>/dev/null | wc -l)" -le 1
  check "nothing posted back to the page" bash -c "! grep -q '^norvek-test: message' '$work/blob.out'"
else
  fail "the page-made documents page runs" "$(tail -n 3 "$work/blob.err")"
fi
stop_shell

# --- a page process that keeps crashing -----------------------------------------------------
kill_page_process() { # every web process of the shell, by its id
  local pid
  for pid in $(pgrep -P "$shell_pid" -f WebKitWebProcess); do kill -KILL "$pid"; done
}
launch crash NORVEK_TEST_SCRIPT="$here/scripts/crash.js"
shown='^norvek-test: title Norvek Pro$'
if wait_count "$work/crash.out" "$shown" 1 90; then
  recovered=0
  for n in 2 3 4; do
    kill_page_process
    wait_count "$work/crash.out" "$shown" "$n" 60 && recovered=$((recovered + 1))
  done
  check "three crashes in a row are each shown again, with pauses (got $recovered)" test "$recovered" -eq 3
  kill_page_process
  if wait_line "$work/crash.out" '^norvek-test: error-page ' 60; then
    pass "the fourth crash ends on the shell's error page"
    check "the error page names the crashes and offers to retry" \
      grep -qE '^norvek-test: error-page [0-9]+ [0-9]+ Reintentar \| .*se cerró 4 veces seguidas' "$work/crash.out"
    check "the error page stays: no reload loop behind it" \
      bash -c "sleep 5; [ \$(grep -cE '$shown' '$work/crash.out') -eq 4 ]"
    read -r bx by _ <<<"$(grep -oE 'error-page [0-9]+ [0-9]+' "$work/crash.out" | head -n1 | cut -d' ' -f2-)"
    info=$(xwininfo -id "$(main_window)")
    wx=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    wy=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
    click_at $((wx + bx)) $((wy + by))
    check "its retry button shows the page again" wait_count "$work/crash.out" "$shown" 5 60
  else
    fail "the fourth crash ends on the shell's error page" "$(grep norvek-test "$work/crash.out" | tail -n 3)"
  fi
else
  fail "the crash page runs" "$(tail -n 3 "$work/crash.err")"
fi
stop_shell

# --- the ticket logo: a file picked in the Spanish chooser, read in the window -------------------
cp "$here/../../www/book.png" "$work/logo.png"
launch logo "${english[@]}" NORVEK_TEST_SCRIPT="$here/scripts/logo.js"
if wait_line "$work/logo.out" 'norvek-test: ready' 90; then
  check "a blob the page made is read back through its blob: address and FileReader" \
    grep -qxF 'norvek-test: blob Norvek data:text/plain;base64' "$work/logo.out"
  read -r x y <<<"$(centre_of_window)"
  click_at "$x" "$y"
  if timeout 30 bash -c "until xdotool search --onlyvisible --name '^Seleccionar archivo\$' >/dev/null 2>&1; do sleep 0.1; done"; then
    pass "the file chooser opens titled in Spanish on an English machine"
    xdotool key ctrl+l
    sleep 0.5
    xdotool type --delay 10 "$work/logo.png"
    sleep 0.5
    xdotool key Return
    check "the picked PNG is read with FileReader and drawn" \
      wait_line "$work/logo.out" '^norvek-test: logo logo\.png [0-9]+ 96x96 data:image/png;base64' 30
  else
    fail "the file chooser opens titled in Spanish on an English machine" \
      "windows: $(for w in $(xdotool search --onlyvisible --name '.'); do xdotool getwindowname "$w"; done | paste -sd,)"
  fi
else
  fail "the logo page runs" "$(tail -n 3 "$work/logo.err")"
fi
grep -E '^norvek-test: (logo|blob) error' "$work/logo.out"
stop_shell

# --- downloads ------------------------------------------------------------------------------
launch download NORVEK_TEST_SCRIPT="$here/scripts/download.js" NORVEK_TEST_RECORD_HAND_OFFS=1
if wait_line "$work/download.out" 'norvek-test: saved' 60; then
  # No download folder is configured in the private home: "Descargas" in it receives them.
  check "a page's download is saved under its own name, made plain" \
    wait_line "$HOME/Descargas/kardex_marzo.csv" '^primero$' 30
  check "a second download with the same name keeps the first" \
    wait_line "$HOME/Descargas/kardex_marzo (1).csv" '^segundo$' 30
  check "nothing is saved outside the download folder" \
    test ! -e "$work/kardex:marzo.csv" -a ! -e "$work/kardex_marzo.csv" -a ! -e "$HOME/kardex_marzo.csv"
else
  fail "the download page runs" "$(tail -n 3 "$work/download.err")"
fi
stop_shell

finish
