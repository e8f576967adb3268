#!/usr/bin/env bash
# The camera and microphone in the real desktop window under a private Xvfb display, fed by
# WebKit's stand-in capture devices (the test hook NORVEK_TEST_MOCK_CAPTURE; containers have no
# camera and rarely a v4l2loopback device): the shop's page gets a moving picture and a
# microphone track without a prompt, and frames of no origin of ours inside it get neither.
# Usage: tests/desktop/camara.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
line() { grep -oE -- "norvek-test: $2.*" "$work/$1.out" | head -n1 | sed "s/^norvek-test: //"; }

launch camara NORVEK_TEST_SCRIPT="$here/scripts/camara.js" NORVEK_TEST_MOCK_CAPTURE=1
if wait_line "$work/camara.out" "norvek-test: done" 90; then
  check "getUserMedia exists in the window ($(line camara media-devices))" \
    grep -qxF "norvek-test: media-devices function" "$work/camara.out"
  check "the page's camera gives a live, moving 640x480 picture ($(line camara video))" \
    grep -qxF "norvek-test: video live 640x480 lit=true moving=true" "$work/camara.out"
  check "the page's microphone gives a live track ($(line camara audio))" \
    grep -qxF "norvek-test: audio audio:live" "$work/camara.out"
  check "the page may read the devices' names ($(line camara devices))" \
    grep -qE "^norvek-test: devices (audioinput,)+videoinput" "$work/camara.out"
  for name in camera microphone; do
    check "the page's query for the $name says granted ($(line camara "query $name"))" \
      grep -qxF "norvek-test: query $name granted" "$work/camara.out"
  done
  check "a data: frame inside the page has no camera ($(line camara "frame data"))" \
    grep -qxF "norvek-test: frame data no-media-devices" "$work/camara.out"
  check "a sandboxed frame inside the page is refused the camera ($(line camara "frame sandboxed"))" \
    grep -qxF "norvek-test: frame sandboxed NotAllowedError" "$work/camara.out"
else
  fail "the camera page runs" "$(grep norvek-test "$work/camara.out" | tail -n 3; tail -n 3 "$work/camara.err")"
fi
close_all
await_exit "$shell_pid" 20
check "the window closes with status 0 after capturing (got $status)" test "$status" -eq 0

finish
