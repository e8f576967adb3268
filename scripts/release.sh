#!/usr/bin/env bash
# The shop build: Release, asset table at Brotli quality 11, no test hooks, stripped. It fails
# when any trace of the test hooks is left in the executable, or when its asset table holds a
# token or connection record of a company the settings' BUILD_COMPANIES does not name.
# Usage: scripts/release.sh [build-dir] [settings.json] [jobs]
#        scripts/release.sh --scan <executable>   only the hook check (status 1 when found)
set -euo pipefail
cd "$(dirname "$0")/.."

# The environment switches, the page channel and the lines the tests read back.
hook_pattern='NORVEK_TEST_|norvekTest|norvek-test'

scan() { # executable → status 1 and the strings found when the hooks are in it
  local found
  found=$(grep -a -o -E "$hook_pattern[A-Za-z_:-]*" "$1" | sort -u || true)
  if [ -n "$found" ]; then
    echo "release: test hooks found in $1:" >&2
    sed 's/^/  /' <<<"$found" >&2
    return 1
  fi
}

# dump tool, file of left-out secrets, settings → status 1 when the decoded asset table holds one
scan_companies() {
  local decoded found carried
  decoded=$(mktemp)
  trap 'rm -f "$decoded"' RETURN
  "$1" >"$decoded"
  if [ -s "$2" ]; then
    found=$(grep -a -o -F -f "$2" "$decoded" | sort -u || true)
    if [ -n "$found" ]; then
      echo "release: the asset table holds secrets of companies this build does not carry:" >&2
      sed 's/^/  /' <<<"$found" >&2
      return 1
    fi
  fi
  # The scan must see the carried company, or it proves nothing about the others.
  carried=$(node -e 'const s = require(require("path").resolve(process.argv[1]));
    console.log(s.COMPANY_DIRECTORY[s.BUILD_COMPANIES[0]])' "$3")
  if ! grep -a -q -F -e "$carried" "$decoded"; then
    echo "release: the asset table does not show the carried company's token; scan not trusted" >&2
    return 1
  fi
}

if [ "${1:-}" = "--scan" ]; then
  scan "$2"
  exit
fi

build_dir=${1:-build-release}
settings=${2:-$PWD/config/sandbox.json}
jobs=${3:-$(nproc)}
mkdir -p "$build_dir"
log="$build_dir/build.log"
left_out="$build_dir/left-out-secrets.txt"
if ! node tools/stage-pages/companies.js --left-out "$settings" >"$left_out"; then
  echo "release: FAILED (settings $settings)" >&2
  exit 1
fi
if ! cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DNORVEK_TEST_HOOKS=OFF \
       -DNORVEK_BROTLI_QUALITY=11 -DNORVEK_BUILD_TESTS=OFF -DNORVEK_BUILD_BENCH=OFF \
       -DNORVEK_BUILD_SANDBOX=OFF -DNORVEK_SETTINGS="$settings" >"$log" 2>&1 ||
   ! cmake --build "$build_dir" -j"$jobs" --target norvek-desktop norvek-asset-dump >>"$log" 2>&1; then
  grep -E -B2 -A12 'error|Error' "$log" | head -n 200 >&2 || tail -n 80 "$log" >&2
  echo "release: FAILED (full log: $log)" >&2
  exit 1
fi
exe="$build_dir/norvek-desktop"
strip --strip-all "$exe"
scan "$exe"
scan_companies "$build_dir/norvek-asset-dump" "$left_out" "$settings"
echo "release: ok ($exe, $(du -h "$exe" | cut -f1), settings $(basename "$settings"))"
