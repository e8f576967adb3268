# Shared by the desktop sale check and the desktop point-of-sale bench: sourced, not run. A serial
# printer stood in for by a pseudo-terminal pair: the window's port chooser is given
# $work/printer, and a reader on $work/printer-side keeps the tickets (see printer-reader.js).
# The caller sets $work and the array `started`.
[ "${BASH_SOURCE[0]}" != "$0" ] || { echo "printer.sh holds helpers that the desktop checks and benches source: run one of those" >&2; exit 2; }

start_printer() { # tickets seconds: sets printer_reader_pid; the reader's lines go to $work/printer.out
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  socat -d -d "pty,raw,echo=0,link=$work/printer" "pty,raw,echo=0,link=$work/printer-side" 2>"$work/socat.log" &
  started+=($!)
  timeout 10 bash -c "until [ -e '$work/printer' ] && [ -e '$work/printer-side' ]; do sleep 0.05; done"
  node "$here/printer-reader.js" "$work/printer-side" "$work" "$1" "$2" >"$work/printer.out" &
  printer_reader_pid=$!
  started+=("$printer_reader_pid")
}
