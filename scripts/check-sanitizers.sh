#!/usr/bin/env bash
# The checking trees, run by hand before a release or after work on the
# worker threads (./test.sh stays the plain optimised build, to keep a CI run
# short): installs what is missing, builds them, starts the test database
# servers, runs the tests and stops the servers again.
#   build-asan  every test, under AddressSanitizer and UndefinedBehaviorSanitizer;
#   build-tsan  the worker-thread tests (asynchronous query, report run,
#               cancel) once more under ThreadSanitizer; only those targets.
# Both with clang at -O1: GCC took several times as long to compile with
# the sanitizers, and this keeps the code compiling with clang.
set -euo pipefail
source "$(dirname "$0")/common.sh"
ORVALIS_PACKAGES+=(clang libclang-rt-14-dev llvm)
orvalis_install_missing

bash "$ORVALIS_ROOT/scripts/check-format.sh"
bash "$ORVALIS_ROOT/scripts/check-layers.sh"

ASAN_BUILD=$ORVALIS_ROOT/build-asan
TSAN_BUILD=$ORVALIS_ROOT/build-tsan
THREAD_TESTS=(db query report)
checking=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  -DORVALIS_BUILD_TESTS=ON)

CXX=clang++ cmake -S "$ORVALIS_ROOT" -B "$ASAN_BUILD" "${checking[@]}" -DORVALIS_SANITIZE=address,undefined \
  -DORVALIS_BUILD_BENCH=ON
cmake --build "$ASAN_BUILD" -j "$(nproc)"

CXX=clang++ cmake -S "$ORVALIS_ROOT" -B "$TSAN_BUILD" "${checking[@]}" -DORVALIS_SANITIZE=thread \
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
# The one test that starts a process (python, to write workbooks) is left
# out: clang 14's ThreadSanitizer runtime fails a check of its own on fork.
(cd "$TSAN_BUILD" && GTEST_FILTER='-WorkbookRead.EveryKindOfWorkbookReadsBackAsTheSpreadsheetShowsIt' \
  ctest --output-on-failure -R "$thread_regex")
