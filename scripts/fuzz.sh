#!/usr/bin/env bash
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each (or only the TARGETs named) for SECONDS seconds (default 60) on a copy of its
# seed corpus, so that the corpus kept in fuzz/corpus stays small. Fails when any target finds
# a crash, a leak, a timeout or runs out of memory; the reproducer is left in
# build/fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
dir=build/fuzz
targets=(decode_page_text cookies regex json text extract)
if [ $# -gt 1 ]; then
    shift
    targets=("$@")
fi
# Seeds the tests keep already, taken from their fixtures rather than copied into fuzz/corpus.
declare -A fixture_seeds=(
    [decode_page_text]="tests/fixtures/web/*.html tests/fixtures/regex/meta_charset_caps.html"
    [extract]="tests/fixtures/regex/chapter_index.html tests/fixtures/app/search_*.html"
    [json]="tests/fixtures/app/*.json"
)

bash scripts/install-deps.sh

echo "== Build $dir (clang, fuzzer, address, undefined)"
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DMOYING_BUILD_BENCH=OFF -DMOYING_WERROR=ON -DMOYING_BUILD_FUZZ=ON \
    -DMOYING_SANITIZE=fuzzer-no-link,address,undefined
cmake --build "$dir" -j 2 --target "${targets[@]/%/_fuzzer}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
    corpus=$dir/corpus/$target
    findings=$dir/findings/$target
    mkdir -p "$corpus" "$findings"
    cp fuzz/corpus/"$target"/* "$corpus"/
    if [ -n "${fixture_seeds[$target]:-}" ]; then
        # shellcheck disable=SC2086 # the seeds are glob patterns
        cp ${fixture_seeds[$target]} "$corpus"/
    fi
    echo "== Fuzz $target (${seconds}s)"
    if ! "$dir/fuzz/${target}_fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" 2>"$dir/$target.log"; then
        tail -n 60 "$dir/$target.log"
        failed+=("$target")
    fi
    grep -E '^(stat::number_of_executed_units|Done )' "$dir/$target.log" || true
    echo "corpus: $(find "$corpus" -type f | wc -l) files"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing found problems in: ${failed[*]} (reproducers in $dir/findings/)" >&2
    exit 1
fi
