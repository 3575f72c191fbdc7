#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: once with warnings
# as errors, once under AddressSanitizer and UndefinedBehaviorSanitizer. The GUI tests and the
# tests of fetches on several threads at once run a third time under ThreadSanitizer, and the
# text and web libraries and their tests are built once more with the GUI switched off, so that
# a stray Qt include there fails the build. The real program is driven end to end against the
# demo site, and the Debian package is built and checked.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== Formatting"
bash scripts/check-format.sh

jobs=$(nproc)

run_suite() {
    local dir=$1
    shift
    echo "== Build $dir ($*)"
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
    echo "== Test $dir"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build/ci -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOYING_WERROR=ON

echo "== End to end (the real program on a virtual display against the demo site)"
bash scripts/e2e.sh build/ci

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DMOYING_WERROR=ON \
    -DMOYING_SANITIZE=address,undefined -DMOYING_BUILD_BENCH=OFF

echo "== Closing at any moment (the real program under AddressSanitizer)"
bash scripts/close_rounds.sh build/asan 20

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/runtime/tsan.supp"
echo "== Build build/tsan (ThreadSanitizer)"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMOYING_WERROR=ON \
    -DMOYING_SANITIZE=thread -DMOYING_BUILD_BENCH=OFF
cmake --build build/tsan -j "$jobs"
echo "== Test build/tsan (GUI tests, fetches on threads at once, the library's thread)"
ctest --test-dir build/tsan -L gui --output-on-failure -j "$jobs"
ctest --test-dir build/tsan -R 'ConnectionReuseTest|WebFetchConcurrencyTest|StoreWorkerTest' --output-on-failure -j "$jobs"

run_suite build/nogui -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOYING_WERROR=ON -DMOYING_BUILD_GUI=OFF \
    -DMOYING_BUILD_BENCH=OFF

echo "== Fuzz (short pass)"
bash scripts/fuzz.sh 10

echo "== Package"
bash scripts/package.sh
