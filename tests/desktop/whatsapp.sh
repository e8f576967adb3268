#!/usr/bin/env bash
# The WhatsApp centre in the real desktop window under a private Xvfb display, against the
# sandbox's gateway: a session pairs by its QR, a text reaches the chat, and a voice note
# recorded on WebKit's stand-in microphone (the test hook NORVEK_TEST_MOCK_CAPTURE) arrives in the
# gateway: this WebKit's MediaRecorder records MP4 only, so the composer sends an M4A, which the
# window decodes back; with MediaRecorder taken away it records samples and encodes its own WAV,
# which sox reads.
# Usage: tests/desktop/whatsapp.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox
line() { grep -oE -- "norvek-test: $1.*" "$work/whatsapp.out" | head -n1 | sed "s/^norvek-test: //"; }

node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/whatsapp.js" "$work/whatsapp.js"
launch whatsapp NORVEK_TEST_SCRIPT="$work/whatsapp.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  NORVEK_TEST_MOCK_CAPTURE=1

if wait_line "$work/whatsapp.out" "norvek-test: fin" 150; then
  echo "# window: $(line grabador); $(line audio-contexto)"
  check "the QR of the new session shows as an image ($(line qr))" \
    grep -qxF "norvek-test: qr data:image/" "$work/whatsapp.out"
  check "the phone scans the QR and the chats open ($(line conectado))" \
    grep -qE "^norvek-test: conectado [0-9]+ ms$" "$work/whatsapp.out"
  check "a text is sent and shown as ours, the box emptied ($(line 'texto enviado'))" \
    grep -qE '^norvek-test: texto enviado caja="" ' "$work/whatsapp.out"
  texts=$(control whatsapp/messages '{"chatJid":"51987000111@s.whatsapp.net"}' |
    node -e 'const m = JSON.parse(require("fs").readFileSync(0, "utf8")).items;
      console.log(m.filter((x) => x.fromMe && x.text === "Hola Rosa, escribo desde el escritorio").length)')
  check "the gateway holds the text once (got ${texts:-none})" test "${texts:-0}" = 1
  # The window's MediaRecorder records MP4 only: the first of the composer's types it takes.
  check "with the window's MediaRecorder the composer records M4A ($(line 'grabador adjunto'))" \
    grep -qE "^norvek-test: grabador adjunto audio-norvek-[0-9]+\.m4a aviso=Audio listo\." "$work/whatsapp.out"
  check "the M4A the gateway serves decodes in the window to about two seconds of sound ($(line 'grabador enviado'))" \
    node -e 'const m = /grabador enviado ([0-9.]+) s rms=([0-9.]+)/.exec(process.argv[1]);
      process.exit(m && +m[1] >= 1.2 && +m[1] <= 4 && +m[2] >= 0.01 ? 0 : 1)' "$(line 'grabador enviado')"
  check "without MediaRecorder the composer records samples ($(line 'wav grabando'))" \
    grep -qxF "norvek-test: wav grabando Grabando audio compatible con Android. Pulsa nuevamente para detener." "$work/whatsapp.out"
  check "the samples become a WAV attachment ($(line 'wav adjunto'))" \
    grep -qE "^norvek-test: wav adjunto audio-norvek-[0-9]+\.wav aviso=Audio WAV listo\." "$work/whatsapp.out"
  check "the WAV is sent and shown as an audio message ($(line 'wav enviado'))" \
    grep -qE "^norvek-test: wav enviado [0-9.]+ s " "$work/whatsapp.out"

  # The gateway's audio messages of ours, oldest first: "id type mime name" per line.
  control whatsapp/messages '{"chatJid":"51987000111@s.whatsapp.net"}' |
    node -e 'for (const a of JSON.parse(require("fs").readFileSync(0, "utf8")).items)
      if (a.fromMe && a.media) console.log([a.id, a.type, a.media.mimeType, a.media.fileName].join(" "))' >"$work/medios.txt"
  read -r m4a_id m4a_type m4a_mime _ < <(sed -n 1p "$work/medios.txt")
  read -r media_id media_type media_mime media_name < <(sed -n 2p "$work/medios.txt")
  check "the gateway stored the M4A as audio/mp4 (got $(sed -n 1p "$work/medios.txt"))" \
    test "${m4a_type:-}" = audio -a "${m4a_mime:-}" = audio/mp4
  curl -s -o "$work/nota.m4a" "http://127.0.0.1:$port/api/norvek-pro/media/${m4a_id:-none}"
  check "the M4A is an MP4 file (ftyp box)" test "$(head -c 8 "$work/nota.m4a" 2>/dev/null | tail -c 4)" = ftyp
  check "the gateway stored the WAV as audio/wav (got $(sed -n 2p "$work/medios.txt"))" \
    test "${media_type:-}" = audio -a "${media_mime:-}" = audio/wav
  wav="$work/nota.wav"
  curl -s -o "$wav" "http://127.0.0.1:$port/api/norvek-pro/media/${media_id:-none}"
  rate=$(sox --i -r "$wav" 2>/dev/null)
  channels=$(sox --i -c "$wav" 2>/dev/null)
  bits=$(sox --i -b "$wav" 2>/dev/null)
  seconds=$(sox --i -D "$wav" 2>/dev/null)
  rms=$(sox "$wav" -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
  echo "# ${media_name:-?}: $(stat -c %s "$wav" 2>/dev/null) bytes, ${rate:-?} Hz, ${channels:-?} channel, ${bits:-?} bit, ${seconds:-?} s, RMS ${rms:-?}"
  check "sox reads it as 16-bit mono PCM (got ${channels:-none} channel, ${bits:-none} bit, ${rate:-none} Hz)" \
    test "${channels:-}" = 1 -a "${bits:-}" = 16 -a -n "${rate:-}"
  check "it lasts about the two seconds recorded (got ${seconds:-none} s)" \
    awk -v s="${seconds:-0}" 'BEGIN {exit !(s >= 1.2 && s <= 4)}'
  check "it is not silent (RMS amplitude ${rms:-none})" \
    awk -v r="${rms:-0}" 'BEGIN {exit !(r >= 0.01)}'
  check "the page saw no error" bash -c "! grep -qE '^norvek-test: (error|rechazo)' '$work/whatsapp.out'"
else
  fail "the WhatsApp check runs in the window" "$(tail -n 3 "$work/whatsapp.out") $(tail -n 3 "$work/whatsapp.err")"
fi
close_all
await_exit "$shell_pid" 20
check "the window closes with status 0 (got $status)" test "$status" -eq 0

finish
