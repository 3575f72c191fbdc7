#!/usr/bin/env bash
# Closes the real program at random moments of its work, many times: while it asks for
# suggestions, searches, loads an index or a chapter, packs a book or downloads it whole into the
# chapter cache; by the reader's close box and then the search window's, or by the search window's
# alone. Every round must end promptly with exit status 0, no sanitizer report, and no
# half-written file on the desktop.
# Usage: bash scripts/close_rounds.sh [BUILD_DIR] [ROUNDS] (build/asan and 20 by default).
# STAGES="packing caching" picks the rounds' stages among those named only.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build/asan}")
ROUNDS=${2:-20}
if [ -z "${ROUNDS_ON_DISPLAY:-}" ]; then
    ROUNDS_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$BUILD" "$ROUNDS"
fi
source scripts/lib/desktop_session.sh
CLOSE="$BUILD/tests/tools/close_window"
# On a real X display libxkbcommon hands strndup atom names that are not NUL-terminated, which
# strict string checks take for an overflow; that check stays on for the program's own tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:strict_string_checks=0"

session_start
# A site that takes a moment per page, so that closing can fall into the middle of the work.
SITE_DELAY_MS=40 site_start
books=$("$BUILD/demo/moying-demo-site" --list-books)
IFS=$'\t' read -r SHORT_ID SHORT_KEY SHORT_TITLE _ <<<"$(sed -n 1p <<<"$books")"
IFS=$'\t' read -r LONG_ID LONG_KEY LONG_TITLE _ <<<"$(awk -F'\t' '$4 >= 3000' <<<"$books" | head -n 1)"

fail() {
    echo "round $round (${stages[$stage]}): $*" >&2
    cat "$SESSION/reader.log" >&2
    exit 1
}

stages=(suggestions search index chapter packing caching)
read -r -a picked <<<"${STAGES:-${stages[*]}}"
for name in "${picked[@]}"; do
    [[ " ${stages[*]} " == *" $name "* ]] || { echo "no stage named $name" >&2; exit 2; }
done
for round in $(seq "$ROUNDS"); do
    rm -rf "$DESKTOP"
    name=${picked[$((RANDOM % ${#picked[@]}))]}
    for stage in "${!stages[@]}"; do
        [ "${stages[$stage]}" = "$name" ] && break
    done
    key=$SHORT_KEY title=$SHORT_TITLE book=$SHORT_ID
    if [ "$stage" -ge 4 ]; then
        key=$LONG_KEY title=$LONG_TITLE book=$LONG_ID
    fi
    reader_start
    search_window=$(xdotool search --name "墨萤小说阅读器 测试版" | head -n 1)
    click_at 108 17
    xdotool type --delay 20 "$key"
    if [ "$stage" -ge 1 ]; then
        # Let the suggestions settle: a late one would lay its list over the results.
        [ "$stage" -ge 2 ] && sleep 0.5
        click_at 248 17
    fi
    if [ "$stage" -ge 2 ]; then
        sleep 0.6
        click_at 100 65 2
    fi
    if [ "$stage" -ge 3 ]; then
        timeout 10 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null ||
            fail "the book did not open"
        sleep 0.5
        case "${stages[$stage]}" in
            chapter) click_at 749 671 ;;
            packing) click_at 104 12 ;;
            caching) click_at 173 12 ;;
        esac
    fi
    sleep "$(printf '0.%03d' $((RANDOM % 600)))"

    reader_window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
    how="the search window's close box"
    if [ -n "$reader_window" ] && [ $((RANDOM % 2)) -eq 0 ]; then
        how="the reader's close box, then the search window's"
        "$CLOSE" "$reader_window"
        sleep 0.1
    fi
    "$CLOSE" "$search_window"
    for _ in $(seq 100); do
        kill -0 "$READER_PID" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$READER_PID" 2>/dev/null && fail "still running 10 s after $how"
    status=0
    wait "$READER_PID" || status=$?
    READER_PID=""
    [ "$status" -eq 0 ] || fail "exit status $status after $how"
    if grep -q -E "Sanitizer|runtime error" "$SESSION/reader.log"; then
        fail "a sanitizer report"
    fi
    # Only a whole book may be on the desktop.
    for file in "$DESKTOP"/* "$DESKTOP"/.[!.]*; do
        [ -e "$file" ] || continue
        [ "$file" = "$DESKTOP/$title.txt" ] || fail "a stray file: $file"
        "$BUILD/demo/moying-demo-site" --print-book "$book" | cmp -s - "$file" ||
            fail "a half-written book: $file"
    done
    echo "round $round: closed during ${stages[$stage]} by $how: exit 0"
done
echo "$ROUNDS rounds closed cleanly"
