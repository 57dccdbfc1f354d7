#!/usr/bin/env bash
# Installs what is missing, builds an optimised library and runs the
# benchmark table. Extra arguments go to the benchmark (e.g. --csv=out.csv,
# --benchmark_filter=RGBToYCbCr).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh --bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOKCC_BUILD_TESTS=OFF -DVOKCC_BUILD_BENCH=ON >/dev/null
cmake --build build/bench --target vokcc_bench
./build/bench/bench/vokcc_bench "$@"
