#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: once with warnings
# as errors, once under AddressSanitizer and UndefinedBehaviorSanitizer.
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

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build/asan -DCMAKE_BUILD_TYPE=Debug -DMOYING_WERROR=ON \
    -DMOYING_SANITIZE=address,undefined -DMOYING_BUILD_BENCH=OFF
