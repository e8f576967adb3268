#!/usr/bin/env bash
# WebRTC in the real desktop window under a private Xvfb display: the page's RTCPeerConnection,
# which the shell backs with GStreamer's webrtcbin, connects to the sandbox's realtime peer with
# the page's microphone track (a test tone in the shell through NORVEK_TEST_WEBRTC_MICROPHONE)
# and the channel "oai-events": the channel opens, "session.created" arrives, a hold and a commit
# bring back the scripted transcript, the tone reaches the sandbox while the track is on, the
# shell's thread stays free, a frame of another origin gets nothing, and closing ends the
# sandbox's session (the memory the connection adds is measured in bench/run-webrtc-desktop.sh).
# Also the voice assistant's whole order (hold, release, transcript, proposal, "Confirmar y agregar", cart) with
# its spoken answers, written by the shell's Spanish voice to files (NORVEK_TEST_SPEECH_WAV) and
# measured with sox.
# Usage: tests/desktop/webrtc.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
line() { grep -oE -- "norvek-test: $2.*" "$work/$1.out" | head -n1 | sed "s/^norvek-test: //"; }
state() { curl -s -X POST "http://127.0.0.1:$port/__test/voz/state"; }

start_demo_sandbox
token=$(control auth/token '{"kind":"access","user":"ADMIN","companyId":1}' |
  node -e 'let s="";process.stdin.on("data",(d)=>(s+=d)).on("end",()=>{const j=JSON.parse(s);process.stdout.write(j.token||j.accessToken||j.access_token||"")})')
[ -n "$token" ] || { echo "no access token from the sandbox" >&2; exit 2; }
control voz/script '{"clear":true,"transcripts":["agrega dos panes en boleta"]}' >/dev/null
{ printf "const WEBRTC_TOKEN = '%s';\n" "$token"; cat "$here/scripts/webrtc.js"; } >"$work/webrtc.js"

launch webrtc NORVEK_TEST_SCRIPT="$work/webrtc.js" NORVEK_TEST_MOCK_CAPTURE=1 \
  NORVEK_TEST_WEBRTC_MICROPHONE="audiotestsrc is-live=true wave=sine freq=440" NORVEK_TEST_WEBRTC_LOOPBACK=1
if wait_line "$work/webrtc.out" "norvek-test: ready" 90; then
  wait_line "$work/webrtc.out" "norvek-test: (connected|error)" 90
  sleep 1.5
  connected_state=$(state)
  wait_line "$work/webrtc.out" "norvek-test: done" 60
  closed_state=$(state)
  field() { node -e 'const j=JSON.parse(process.argv[1]);const s=j.sessions[j.sessions.length-1]||{};console.log(String(eval(process.argv[2])))' "$1" "$2"; }

  check "the window has RTCPeerConnection and RTCSessionDescription ($(line webrtc api))" \
    grep -qxF "norvek-test: api function function" "$work/webrtc.out"
  check "the data channel is created connecting ($(line webrtc channel))" \
    grep -qxF "norvek-test: channel oai-events connecting" "$work/webrtc.out"
  check "the offer carries the audio, the channel and its candidates ($(line webrtc offer))" \
    grep -qE "^norvek-test: offer audio=true data=true candidates=[1-9]" "$work/webrtc.out"
  check "the sandbox's answer makes the signaling stable ($(line webrtc signaling))" \
    grep -qE "^norvek-test: signaling stable audio=" "$work/webrtc.out"
  # The remote track is announced when the answer's audio section sends, as in browsers.
  tracks=0
  grep -qE "^norvek-test: signaling stable audio=send(recv|only)$" "$work/webrtc.out" && tracks=1
  check "the channel opens ($(line webrtc open))" grep -qxF "norvek-test: open open" "$work/webrtc.out"
  check "session.created arrives on oai-events ($(line webrtc session.created))" \
    grep -qxF "norvek-test: session.created realtime.session" "$work/webrtc.out"
  check "a commit brings back the scripted transcript ($(line webrtc transcript))" \
    grep -qxF "norvek-test: transcript agrega dos panes en boleta" "$work/webrtc.out"
  check "connectionState reaches connected, ICE too, and $tracks remote track ($(line webrtc states))" \
    grep -qE "^norvek-test: states (new,)?(connecting,)?connected ice=true tracks=$tracks$" "$work/webrtc.out"
  if [ "$tracks" = 1 ]; then
    check "the remote track event carries an audio track and its stream ($(line webrtc track))" \
      grep -qxF "norvek-test: track audio streams=1" "$work/webrtc.out"
  fi
  audio=$(field "$connected_state" "s.audioBytes")
  check "the microphone reached the sandbox while the track was on (${audio:-none} bytes)" \
    test "${audio:-0}" -gt 1000
  check "the sandbox received the page's events in order" \
    test "$(field "$connected_state" "s.events.map((e)=>e.type).join(',')")" = \
    "session.update,input_audio_buffer.clear,input_audio_buffer.commit"
  check "a message over 64 KiB is refused ($(line webrtc too-long))" \
    grep -qxF "norvek-test: too-long TypeError" "$work/webrtc.out"
  # A thread held while the peer is built would leave one ping waiting for most of the
  # connection; a free one answers them all quickly, however fast the machine.
  read -r slowest connecting <<<"$(line webrtc "ping open" | sed 's/^ping open //')"
  check "the shell's thread answers while the peer is built and connects (slowest ping ${slowest:-none} of ${connecting:-none} ms)" \
    test -n "${slowest:-}" -a -n "${connecting:-}" -a "$((${slowest:-0} * 2))" -lt "${connecting:-0}"
  check "a sandboxed frame gets no answer from the bridge and no RTCPeerConnection ($(line webrtc frame))" \
    grep -qxF "norvek-test: frame answered=false ours=false" "$work/webrtc.out"
  check "close() closes the connection and the channel ($(line webrtc closed))" \
    grep -qxF "norvek-test: closed closed closed" "$work/webrtc.out"
  check "closing ends the sandbox's session" test "$(field "$closed_state" "s.closed")" = true
  check "the page saw no error" bash -c "! grep -q '^norvek-test: error' '$work/webrtc.out'"
else
  fail "the WebRTC page runs" "$(tail -n 3 "$work/webrtc.err")"
fi
close_all
await_exit "$shell_pid" 20
check "the window closes with status 0 after connecting (got $status)" test "$status" -eq 0

# The voice assistant's whole order in the window, through the bridge.
documents() { control documents '{"limit":1}' | node -e 'let s="";process.stdin.on("data",(d)=>(s+=d)).on("end",()=>console.log(JSON.parse(s).count))'; }
emitted_before=$(documents)
exp=$(($(date +%s) * 1000 + 3600000))
control voz/script '{"clear":true,"transcripts":["Agrega dos garbanzos x kg en boleta y paga con Yape"]}' >/dev/null
node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/voz-asistente.js" "$work/voz-asistente.js"
sed -i "s/__TOKEN__/$token/; s/__EXP__/$exp/" "$work/voz-asistente.js"
mkdir -p "$work/habla"
launch asistente NORVEK_TEST_SCRIPT="$work/voz-asistente.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  NORVEK_TEST_MOCK_CAPTURE=1 NORVEK_TEST_WEBRTC_LOOPBACK=1 NORVEK_TEST_SPEECH_WAV="$work/habla" \
  NORVEK_TEST_WEBRTC_MICROPHONE="audiotestsrc is-live=true wave=sine freq=440"
if wait_line "$work/asistente.out" "norvek-test: (fin|error)" 150; then
  check "holding the button connects and listens ($(line asistente escuchando))" \
    grep -qxF "norvek-test: escuchando Escuchando… suelta para analizar" "$work/asistente.out"
  check "the release brings the proposal dialog ($(line asistente propuesta))" \
    grep -qE "^norvek-test: propuesta [0-9]+ ms$" "$work/asistente.out"
  check "the panel shows what was heard ($(line asistente escuchado))" \
    grep -qxF "norvek-test: escuchado Agrega dos garbanzos x kg en boleta y paga con Yape" "$work/asistente.out"
  check "the proposal holds two GARBANZOS X KG ($(line asistente lista))" \
    grep -qE "^norvek-test: lista 2 × GARBANZOS X KG S/ [0-9]+\.[0-9]{2}$" "$work/asistente.out"
  check "nothing is in the cart before confirming" grep -qxF "norvek-test: antes 0" "$work/asistente.out"
  check "\"Confirmar y agregar\" puts the two in the cart ($(line asistente carrito))" \
    grep -qE "^norvek-test: carrito 2×[0-9]+$" "$work/asistente.out"
  check "the boleta and Yape are chosen ($(line asistente documento))" \
    grep -qxF "norvek-test: documento 03 pago YAPE" "$work/asistente.out"
  check "nothing was emitted by voice" test "$(documents)" = "$emitted_before"
  check "the assistant's page saw no error" bash -c "! grep -qE '^norvek-test: (error|rechazo)' '$work/asistente.out'"
  # The assistant's answers, spoken by the shell's Spanish voice into files: the proposal's and
  # then the confirmation's, each its own text, sound and length.
  check "the spoken answers end ($(line asistente hablado))" grep -qxF "norvek-test: hablado" "$work/asistente.out"
  encontrado="Encontré GARBANZOS X KG en el catálogo local. Revisa la propuesta y confirma para agregarlo al pedido."
  preparado="Pedido preparado. Revisa los datos y pulsa Emitir para registrar la venta."
  spoken() { # text: the WAV whose text file holds exactly it, the last such
    local t
    for t in $(ls -v "$work"/habla/voz-*.txt 2>/dev/null); do
      [ "$(cat "$t")" = "$1" ] && echo "${t%.txt}.wav"
    done | tail -n1
  }
  last=$(ls -v "$work"/habla/voz-*.txt 2>/dev/null | tail -n1)
  check "the last text spoken is the confirmation's ($(cat "$last" 2>/dev/null || echo none))" \
    test "$(cat "$last" 2>/dev/null)" = "$preparado"
  for texto in "$encontrado" "$preparado"; do
    wav=$(spoken "$texto")
    seconds=$(sox --i -D "$wav" 2>/dev/null)
    rms=$(sox "$wav" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
    chars=${#texto}
    # Spanish speech takes some 60 to 100 ms a character at the voice's rate 1.
    check "\"${texto:0:24}…\" is spoken for 0.03 to 0.2 s a character (${seconds:-none} s for $chars)" \
      awk -v s="${seconds:-0}" -v n="$chars" 'BEGIN {exit !(s >= 0.03 * n && s <= 0.2 * n && s <= 15)}'
    check "\"${texto:0:24}…\" is not silent (RMS amplitude ${rms:-none})" \
      awk -v r="${rms:-0}" 'BEGIN {exit !(r >= 0.02)}'
  done
else
  fail "the voice assistant's page runs" "$(tail -n 3 "$work/asistente.err")"
fi
close_all
await_exit "$shell_pid" 20

finish
