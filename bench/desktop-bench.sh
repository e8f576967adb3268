# What the benches in the real desktop window share: sourced, not run, after `set -uo pipefail`
# and after setting $root (the repository) and $build (the build folder).
#   bench_window_setup <seed> [sandbox flags...]  checks the programs and the port, makes $work,
#       starts the sandbox with that seed on the settings' port and the private display;
#   bench_window_run <page script> <seconds>      signs a cashier in, runs the script in the
#       window until it reports "fin", and leaves the window's output in $work/window.out;
#   median                                         the median of the numbers on standard input.
# NORVEK_SANDBOX=<path> takes the sandbox from elsewhere; NORVEK_BENCH_LOG=<dir> keeps the
# window's, the sandbox's (and a printer's) output.
exe="$build/norvek-desktop"
sandbox=${NORVEK_SANDBOX:-$build/norvek-sandbox}
port=61869 # the port of config/sandbox.json, compiled into the pages
started=()
work=

bench_window_cleanup() {
  local pid
  if [ -n "${NORVEK_BENCH_LOG:-}" ] && [ -n "$work" ]; then
    mkdir -p "$NORVEK_BENCH_LOG" && cp "$work"/*.out "$work"/*.err "$NORVEK_BENCH_LOG"/ 2>/dev/null
  fi
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
  [ -n "$work" ] && rm -rf "$work"
}

bench_window_setup() { # seed [sandbox flags...]
  local seed=$1 f
  shift
  for f in "$exe" "$sandbox"; do
    [ -x "$f" ] || { echo "missing $f (build norvek-desktop and norvek-sandbox)" >&2; exit 2; }
  done
  if ss -ltn 2>/dev/null | grep -q ":$port "; then
    echo "port $port is in use (make demo or a desktop check running?): the pages call the settings' port" >&2
    exit 2
  fi
  work=$(mktemp -d)
  trap bench_window_cleanup EXIT
  source "$root/tests/desktop/private-session.sh"
  "$sandbox" --port "$port" --db "$work/sandbox.db" --seed "$seed" --bind 127.0.0.1 "$@" \
    >"$work/sandbox.out" 2>"$work/sandbox.err" &
  started+=($!)
  wait_line "$work/sandbox.out" "listening on" 60 ||
    { echo "sandbox did not start: $(cat "$work/sandbox.err")" >&2; exit 2; }
  start_private_session
}

bench_window_run() { # page script, seconds
  node "$root/tests/desktop/cashier-session.js" "$root/config/sandbox.json" "$1" "$work/bench.js"
  echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
  env NORVEK_TEST_SCRIPT="$work/bench.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
    "$exe" >"$work/window.out" 2>"$work/window.err" &
  started+=($!)
  if ! wait_line "$work/window.out" "norvek-test: (fin|error)" "$2"; then
    echo "the window did not finish: $(tail -n 5 "$work/window.out")" >&2
    exit 2
  fi
  echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
  if grep -qE "norvek-test: (error|rechazo)" "$work/window.out"; then
    grep -E "norvek-test: (error|rechazo)" "$work/window.out" >&2
    exit 2
  fi
}

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
