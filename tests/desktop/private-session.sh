# Shared by the desktop checks and the start-up bench: sourced, not run. The caller sets $work (a scratch folder) and the
# array `started` (processes its exit trap stops), then calls start_private_session.

passed=0
failed=0
pass() { echo "ok - $1"; passed=$((passed + 1)); }
fail() { echo "not ok - $1${2:+ ($2)}"; failed=$((failed + 1)); }
check() { # name, then a command that must succeed
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
finish() { # the summary line, and the script's status
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# Waits until a line matching the pattern appears in the file.
wait_line() { # file pattern seconds
  local deadline=$((SECONDS + $3))
  until grep -q -E -- "$2" "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

# A private Xvfb display and session bus, a fresh home, and no test hook inherited from the
# caller's environment. Exits with status 2 when the display does not come up.
start_private_session() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  # Xvfb's own choice (-displayfd) tests only the abstract socket, which each network namespace
  # has apart, so sessions in two namespaces would share a number and replace each other's
  # socket file in /tmp; a number held under a lock in /tmp is the machine's alone.
  local n lock_fd
  for n in $(seq 40 400); do
    exec {lock_fd}>"/tmp/.norvek-display-$n.lock"
    if flock -n "$lock_fd" && [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then break; fi
    exec {lock_fd}>&-
    lock_fd=
  done
  [ -n "$lock_fd" ] || { echo "no free display number" >&2; exit 2; }
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  started+=($!)
  export DISPLAY=":$n"
  timeout 20 bash -c 'until timeout 2 xdpyinfo >/dev/null 2>&1; do sleep 0.1; done' || {
    echo "Xvfb on $DISPLAY does not answer:" >&2
    cat "$work/xvfb.log" >&2
    exit 2
  }
  dbus-daemon --config-file="$here/session-bus.conf" --nofork --print-address=3 3>"$work/bus" \
    >/dev/null 2>&1 &
  started+=($!)
  timeout 10 bash -c "until [ -s '$work/bus' ]; do sleep 0.05; done"
  export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
  export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" NO_AT_BRIDGE=1 GTK_A11Y=none
  unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset NORVEK_TEST_START_URL NORVEK_TEST_SCRIPT NORVEK_TEST_SERIAL_CHOICE \
    NORVEK_TEST_STALL_ASSETS NORVEK_TEST_REPORT_LOAD NORVEK_TEST_RECORD_HAND_OFFS \
    NORVEK_TEST_MOCK_CAPTURE NORVEK_TEST_SPEECH_WAV
}
