#!/usr/bin/env bash
# Builds everything and runs every test: the in-process tests, the test host against the
# built VST3 bundle, the ThreadSanitizer and fuzzing configurations, and the benchmarks once.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${PALLASTRA_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

"$root/scripts/deps.sh"

echo "== Release build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

echo "== Tests"
ctest --test-dir "$build" --output-on-failure -j "$jobs" -LE "thread|fuzz"

echo "== ThreadSanitizer build and its tests"
cmake -S "$root" -B "$build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPALLASTRA_SANITIZER=thread -DPALLASTRA_BUILD_BENCHMARKS=OFF
cmake --build "$build-tsan" --target pallastra_tests
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ctest --test-dir "$build-tsan" --output-on-failure -j "$jobs" -L thread

echo "== Fuzzing build (address and undefined-behaviour sanitizers): its bounded runs, and the thread tests again"
cmake -S "$root" -B "$build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPALLASTRA_SANITIZER=fuzzer -DPALLASTRA_BUILD_BENCHMARKS=OFF
cmake --build "$build-fuzz" --target pallastra_fuzzers pallastra_tests
ctest --test-dir "$build-fuzz" --output-on-failure -j "$jobs" -L "fuzz|thread"

echo "== Benchmarks (one short run each)"
"$build/bench/pallastra_bench" --benchmark_min_time=0.05
