#!/usr/bin/env bash
# Installs what is missing, builds the two checking trees, starts the test
# database servers, runs every test and stops the servers again.
#   build-asan  every test, under AddressSanitizer and UndefinedBehaviorSanitizer
#               (clang; the benchmarks are built too, so they keep compiling);
#   build-tsan  the worker-thread tests (asynchronous query, report run,
#               cancel) once more under ThreadSanitizer (GCC; only those).
# Both at -O1 with warnings as errors, so one tree is checked by each
# compiler. A finding of a sanitizer fails its test. ./run.sh builds the
# plain optimised program in build/.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
# clang with its sanitizer runtimes; llvm brings the symbolizer for the reports.
ORVALIS_PACKAGES+=(clang libclang-rt-14-dev llvm)
orvalis_install_missing

bash "$ORVALIS_ROOT/scripts/check-format.sh"
bash "$ORVALIS_ROOT/scripts/check-layers.sh"

ASAN_BUILD=$ORVALIS_ROOT/build-asan
TSAN_BUILD=$ORVALIS_ROOT/build-tsan
THREAD_TESTS=(db query report)
checking=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  -DORVALIS_BUILD_TESTS=ON -DORVALIS_WERROR=ON)

CXX=clang++ cmake -S "$ORVALIS_ROOT" -B "$ASAN_BUILD" "${checking[@]}" -DORVALIS_SANITIZE=address,undefined \
  -DORVALIS_BUILD_BENCH=ON
cmake --build "$ASAN_BUILD" -j "$(nproc)"
CXX=g++ cmake -S "$ORVALIS_ROOT" -B "$TSAN_BUILD" "${checking[@]}" -DORVALIS_SANITIZE=thread \
  -DORVALIS_BUILD_BENCH=OFF
cmake --build "$TSAN_BUILD" -j "$(nproc)" --target "${THREAD_TESTS[@]/#/test_}"

ORVALIS_BUILD=$ASAN_BUILD
source "$ORVALIS_ROOT/scripts/test-servers.sh"
trap orvalis_stop_servers EXIT
orvalis_start_servers

export XDG_RUNTIME_DIR="$ASAN_BUILD/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
(cd "$ASAN_BUILD" && ctest --output-on-failure -j 2)
thread_regex="^($(
  IFS='|'
  echo "${THREAD_TESTS[*]}"
))\$"
(cd "$TSAN_BUILD" && ctest --output-on-failure -j 2 -R "$thread_regex")
