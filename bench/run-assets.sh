#!/usr/bin/env bash
# Asset table figures: lookup per hit (target <= 100 ns median) and decoding of the
# largest vendor script (target >= 300 MB/s).
set -euo pipefail
build_dir=${1:-build}
"$build_dir/bench/bench-assets" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2
