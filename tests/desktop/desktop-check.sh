# What every desktop check script shares: sourced, not run, right after `set -uo pipefail`.
#   source "$(dirname "$0")/desktop-check.sh"; desktop_check_setup "${1:-build}"
# gives $here, $root, $build, $exe, a scratch folder $work, the array `started` (processes
# stopped on exit), the private display of private-session.sh, and the helpers below.
# NORVEK_DESKTOP_LOG=<dir> keeps the outputs, printer bytes and screenshots of the run.

desktop_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$desktop_here/private-session.sh"

desktop_cleanup() {
  local pid
  if [ -n "${NORVEK_DESKTOP_LOG:-}" ]; then
    mkdir -p "$NORVEK_DESKTOP_LOG"
    cp "$work"/*.out "$work"/*.err "$work"/*.bin "$work"/*.png "$work"/*.log "$NORVEK_DESKTOP_LOG"/ 2>/dev/null
  fi
  # A stopped process (a silenced printer) must be resumed to die.
  for pid in "${started[@]}"; do kill -CONT "$pid" 2>/dev/null; kill "$pid" 2>/dev/null; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}

desktop_check_setup() { # build-dir: checks the executable, makes $work, starts the display
  here=$desktop_here
  root=$(cd "$here/../.." && pwd)
  build=$(realpath "$1")
  exe="$build/norvek-desktop"
  [ -x "$exe" ] || { echo "no executable at $exe" >&2; exit 2; }
  work=$(mktemp -d)
  started=()
  trap desktop_cleanup EXIT
  start_private_session
  cc -O1 -o "$work/wm-close" "$here/wm_close.c" -lX11 || exit 2
}

shell_pid=
launch() { # name [VAR=value...]: starts the shell, output in $work/<name>.out/.err
  local name=$1
  shift
  env "$@" "$exe" >"$work/$name.out" 2>"$work/$name.err" &
  shell_pid=$!
  started+=("$shell_pid")
}

close_all() { # [title pattern]: closes the windows as a window manager would
  local w
  for w in $(xdotool search --onlyvisible --name "${1:-^Norvek Pro\$}" 2>/dev/null); do
    "$work/wm-close" "$w"
  done
}

status=
await_exit() { # pid seconds: sets $status to the exit status, 124 when it does not end in time
  local pid=$1 deadline=$((SECONDS + $2))
  while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait "$pid" 2>/dev/null
    status=124
  else
    wait "$pid"
    status=$?
  fi
}

port=61869 # the sandbox port of config/sandbox.json, compiled into the pages
start_demo_sandbox() { # the build's sandbox with the demo shop on the settings' port
  local sandbox=${NORVEK_SANDBOX:-$build/norvek-sandbox}
  [ -x "$sandbox" ] || { echo "no sandbox at $sandbox" >&2; exit 2; }
  if ss -ltn 2>/dev/null | grep -q ":$port "; then
    echo "port $port is in use (make demo running?): the check needs the settings' sandbox port" >&2
    exit 2
  fi
  "$sandbox" --port "$port" --db "$work/sandbox.db" --seed demo --bind 127.0.0.1 --test-control \
    >"$work/sandbox.out" 2>"$work/sandbox.err" &
  started+=($!)
  wait_line "$work/sandbox.out" "listening on" 20 ||
    { echo "sandbox did not start: $(cat "$work/sandbox.err")" >&2; exit 2; }
}
control() { # route json: a test-control request to the sandbox
  curl -s -X POST -H "Content-Type: application/json" -d "$2" "http://127.0.0.1:$port/__test/$1"
}
