#!/usr/bin/env bash
# Builds and runs every test: the unit tests with -Werror, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the installed
# package with the example program (through CMake and through pkg-config).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
bash scripts/deps.sh

echo "== unit tests"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOKCC_WERROR=ON -DVOKCC_BUILD_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test -j "$jobs" --output-on-failure --timeout 600
# The benchmark driver's paired mode on one operation: it must run and print its row
# and the load line that ends the table.
paired=$(./build/test/bench/vokcc_bench --paired=1 --benchmark_filter='^RGBToYCbCr_8u_C3R$')
grep -q 'RGBToYCbCr_8u_C3R @ 4K' <<<"$paired"
grep -q '^load average (1 minute) at start' <<<"$paired"

echo "== sanitizer tests"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOKCC_WERROR=ON -DVOKCC_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build/asan -j "$jobs" --output-on-failure --timeout 900

echo "== installed package and example"
rm -rf build/stage build/example-cmake
cmake --install build/test --prefix "$root/build/stage" >/dev/null
cmake -S examples -B build/example-cmake -G Ninja -DCMAKE_PREFIX_PATH="$root/build/stage" >/dev/null
cmake --build build/example-cmake
./build/example-cmake/convert_example
PKG_CONFIG_PATH="$root/build/stage/lib/pkgconfig" \
  sh -c 'c++ -std=c++20 examples/convert_example.cpp $(pkg-config --cflags --libs vokcc) -o build/convert_example_pc'
./build/convert_example_pc
echo "all tests passed"
