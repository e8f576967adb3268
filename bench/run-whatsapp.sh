#!/bin/sh
# WhatsApp centre: 2,000 chats and a 5,000-message conversation in Chromium. Usage: bench/run-whatsapp.sh [build-dir]
set -eu
RAIZ="$(cd "$(dirname "$0")/.." && pwd)"
NORVEK_BUILD_DIR="$(realpath "${1:-${NORVEK_BUILD_DIR:-$RAIZ/build}}")" node "$RAIZ/bench/whatsapp/medir.js"
