#!/usr/bin/env bash
# Builds everything and runs every test: the in-process tests, the test host against the
# built VST3 bundle, and the benchmarks once as a smoke run.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PALLASTRA_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/scripts/deps.sh"

echo "== Release build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

echo "== Tests"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

echo "== Benchmarks"
"$build/bench/pallastra_bench" --benchmark_min_time=0.05
