#!/bin/sh
# EMITIR -> print bytes benchmark (needs norvek-sandbox and norvek-asset-server in the build dir).
set -eu
cd "$(dirname "$0")/.."
export NORVEK_BUILD_DIR="${1:-${NORVEK_BUILD_DIR:-build}}"
exec node bench/emision/emitir-a-impresion.js "${2:-20}"
