#!/usr/bin/env bash
# Spanish speech in the real desktop window under a private Xvfb display: the page's
# speechSynthesis speaks "Bienvenido …" through the shell's voice, which the test hook
# NORVEK_TEST_SPEECH_WAV writes to WAV files (with the text beside them) instead of playing;
# sox measures the sound. Also the standard events, cancel, the refusals, the shell's thread
# kept free while it synthesises, and a frame that cannot reach the voice.
# Usage: tests/desktop/voz.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
line() { grep -oE -- "norvek-test: $2.*" "$work/$1.out" | head -n1 | sed "s/^norvek-test: //"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
# The slowest ping must stay under half the wait for the sound: had the shell synthesised or
# loaded GStreamer on its own thread, one ping would have waited nearly all of it.
free_thread() { # "slowest wait" in ms
  local slowest=${1%% *} wait=${1##* }
  [ -n "$slowest" ] && [ -n "$wait" ] && [ $((slowest * 2)) -lt "$wait" ]
}

mkdir -p "$work/voz"
launch voz NORVEK_TEST_SCRIPT="$here/scripts/voz.js" NORVEK_TEST_SPEECH_WAV="$work/voz"
if wait_line "$work/voz.out" "norvek-test: ready" 90; then
  before=$(rss_kb "$shell_pid")
  wait_line "$work/voz.out" "norvek-test: (spoken|error)" 90
  after=$(rss_kb "$shell_pid")
  wait_line "$work/voz.out" "norvek-test: done" 120
  echo "# the shell process: ${before:-?} kB before speaking, ${after:-?} kB after two texts"

  check "getVoices lists the Spanish voices, Latin American by default ($(line voz voices))" \
    grep -qxF "norvek-test: voices es-419|Español (Latinoamérica)|true;es-ES|Español (España)|false" "$work/voz.out"
  check "the greeting fires start then end ($(line voz greeting))" \
    grep -qxF "norvek-test: greeting start,end" "$work/voz.out"
  check "the shell speaks the greeting's text" test "$(cat "$work/voz/voz-1.txt" 2>/dev/null)" = "Bienvenido Carlos"
  wav="$work/voz/voz-1.wav"
  rate=$(sox --i -r "$wav" 2>/dev/null)
  seconds=$(sox --i -D "$wav" 2>/dev/null)
  rms=$(sox "$wav" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
  check "the greeting is mono speech at 22050 Hz (got $(sox --i -c "$wav" 2>/dev/null) channel, ${rate:-none} Hz)" \
    test "$rate" = 22050 -a "$(sox --i -c "$wav" 2>/dev/null)" = 1
  check "the greeting lasts a plausible 0.6 to 3 s (got ${seconds:-none} s)" \
    awk -v s="${seconds:-0}" 'BEGIN {exit !(s >= 0.6 && s <= 3)}'
  check "the greeting is not silent (RMS amplitude ${rms:-none})" \
    awk -v r="${rms:-0}" 'BEGIN {exit !(r >= 0.02)}'
  check "a voice picked from getVoices speaks ($(line voz chosen-voice))" \
    grep -qxF "norvek-test: chosen-voice start,end" "$work/voz.out"
  check "cancel interrupts the text being spoken and drops the queued one ($(line voz cancel))" \
    grep -qxF "norvek-test: cancel start,error:interrupted error:canceled speaking=true pending=true after=false" "$work/voz.out"
  check "a text over 2000 characters is refused ($(line voz too-long))" \
    grep -qxF "norvek-test: too-long error:text-too-long" "$work/voz.out"
  check "English is not offered as Spanish ($(line voz english))" \
    grep -qxF "norvek-test: english error:language-unavailable" "$work/voz.out"
  check "after the refusals the voice still speaks, markup read as text ($(line voz after-errors))" \
    grep -qxF "norvek-test: after-errors start,end" "$work/voz.out"
  check "markup in the text reaches the voice as it stands" \
    test "$(cat "$work/voz/voz-4.txt" 2>/dev/null)" = "Sigue <b>hablando</b> & bien"
  pings=$(line voz "ping first" | sed 's/^ping first //')
  check "the shell's thread answers while the first text loads the voice (slowest, wait: ${pings:-none} ms)" \
    free_thread "$pings"
  pings=$(line voz "ping longest" | sed 's/^ping longest //')
  check "the shell's thread answers while 2000 characters are synthesised (slowest, wait: ${pings:-none} ms)" \
    free_thread "$pings"
  check "a sandboxed frame gets no answer from the voice and no voice of ours ($(line voz frame))" \
    grep -qxF "norvek-test: frame answered=false ours=false" "$work/voz.out"
  check "the page saw no error" bash -c "! grep -q '^norvek-test: error' '$work/voz.out'"
else
  fail "the speech page runs" "$(tail -n 3 "$work/voz.err")"
fi
close_all
await_exit "$shell_pid" 20
check "the window closes with status 0 after speaking (got $status)" test "$status" -eq 0

finish
