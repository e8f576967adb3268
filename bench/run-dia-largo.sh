#!/usr/bin/env bash
# A long day in one desktop window (WebKitGTK under a private Xvfb display): N sales (300 by
# default) with varied products, quantities, payments and documents and a few injected faults
# (busy, lost answer), the invariants of tests/desktop/dia-largo.sh checked at the end, and the
# figures: PSS of the process tree and the local-storage size every 50 sales (after the page
# made the engine collect), time per sale at the start and the end. Targets: memory growth
# ≤ 10 MB over 300 sales; storage ≤ 5 MB; time per sale at the end within 10 % of the start.
# Usage: bench/run-dia-largo.sh <build-dir> [sales]   (needs the sandbox's fixed port: run it
# inside a network namespace of its own where other engineers share the machine)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
sales=${2:-300}
echo "machine: $(nproc) cores, load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
NORVEK_DIA_CIFRAS=true "$here/../tests/desktop/dia-largo.sh" "$build" "$sales" | tee "${TMPDIR:-/tmp}/dia-largo.$$.out"
status=${PIPESTATUS[0]}
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
node "$here/dia-largo/objetivos.js" "${TMPDIR:-/tmp}/dia-largo.$$.out" || status=1
rm -f "${TMPDIR:-/tmp}/dia-largo.$$.out"
exit "$status"
