#!/usr/bin/env bash
# The reader end to end, as a user works it: the real program as its own process on a virtual
# display against the demo site. Type, pick a suggestion, search, open a book, read the next
# chapter, pack the book, and compare the packed file with the bytes the demo site says the
# book must give. Usage: bash scripts/e2e.sh [BUILD_DIR] (a build with the program and the
# demo site; build/ci by default).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build/ci}")
if [ -z "${E2E_ON_DISPLAY:-}" ]; then
    E2E_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$BUILD"
fi
source scripts/lib/desktop_session.sh

session_start
site_start
# The first book of the site: its id, its pinyin key and its title.
IFS=$'\t' read -r BOOK KEY TITLE _ < <("$BUILD/demo/moying-demo-site" --list-books | head -n 1)
echo "site $SITE, book $BOOK: $TITLE"
reader_start

step() { echo "-- $*"; }

step "type the book's key and pick the first title offered"
click_at 108 17
xdotool type --delay 60 "${KEY:0:4}"
wait_for "grep -q AutoComplete '$SESSION/site.log'"
sleep 1
click_at 60 38

step "search and open the first book found"
click_at 248 17
wait_for "grep -q search.php '$SESSION/site.log'"
sleep 1
click_at 100 65 2
timeout 10 xdotool search --sync --name "^$TITLE\$" >/dev/null

step "read the next chapter"
wait_for "grep -q '/book/$BOOK/1.html' '$SESSION/site.log'"
sleep 0.5
click_at 749 671
wait_for "grep -q '/book/$BOOK/2.html' '$SESSION/site.log'"

step "pack the book"
sleep 0.5
click_at 104 12
wait_for "[ -f '$DESKTOP/$TITLE.txt' ]" 120

"$BUILD/demo/moying-demo-site" --print-book "$BOOK" >"$SESSION/expected.txt"
if ! cmp "$SESSION/expected.txt" "$DESKTOP/$TITLE.txt"; then
    echo "the packed book differs from the site's book" >&2
    exit 1
fi
echo "end to end: the packed book is exactly the site's ($(stat -c %s "$DESKTOP/$TITLE.txt") bytes)"

step "a second start brings the running program forward and ends at once"
"$BUILD/src/app/moying" --source-site "$SITE" --suggest-site "$SITE" >"$SESSION/second.log" 2>&1 &
second=$!
wait_for "! kill -0 $second 2>/dev/null" 10
wait "$second"
wait_for "grep -q 'another start asked' '$SESSION/reader.log'"

step "kill the program, start it again: the shelf opens the book where it was left, from the cache"
sleep 1.5
kill -9 "$READER_PID"
wait "$READER_PID" 2>/dev/null || true
chapters_before=$(grep -c "/book/$BOOK/2.html" "$SESSION/site.log")
index_before=$(grep -c "/book/$BOOK/ " "$SESSION/site.log" || true)
reader_start
# The shelf shows at start, its one book in the first row.
sleep 1
click_at 100 65 2
timeout 10 xdotool search --sync --name "^$TITLE\$" >/dev/null
wait_for "[ \$(grep -c '/book/$BOOK/ ' '$SESSION/site.log' || true) -gt $index_before ]"
sleep 1
if [ "$(grep -c "/book/$BOOK/2.html" "$SESSION/site.log")" != "$chapters_before" ]; then
    echo "the chapter left was fetched again instead of read from the cache" >&2
    exit 1
fi
echo "end to end: the book reopened from the shelf without fetching its chapter again"
