#!/usr/bin/env bash
# Makes the README's screenshots from the real windows on a virtual display against the demo
# site: the books found, a chapter open, a book packed, a chapter in the night theme. Usage: bash scripts/screenshots.sh
# [BUILD_DIR] (a build with the program and the demo site; build/run by default).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(realpath "${1:-build/run}")
mkdir -p docs/screenshots
OUT=$(realpath docs/screenshots)
if [ -z "${SHOTS_ON_DISPLAY:-}" ]; then
    SHOTS_ON_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$BUILD"
fi
source scripts/lib/desktop_session.sh

# The client area of the search window (753 x 592) or of the reader (906 x 710).
shoot() {
    import -window root -crop "$2+$WINDOW_LEFT+$WINDOW_TOP" +repage "$OUT/$1.png"
}

session_start
site_start
IFS=$'\t' read -r BOOK KEY TITLE _ < <("$BUILD/demo/moying-demo-site" --list-books | head -n 1)
reader_start

click_at 108 17
xdotool type --delay 60 "${KEY:0:4}"
sleep 1.5
click_at 60 38
click_at 248 17
sleep 1.5
shoot results 753x592

click_at 100 65 2
timeout 10 xdotool search --sync --name "^$TITLE\$" >/dev/null
sleep 1.5
shoot chapter 906x710

click_at 104 12
wait_for "[ -f '$DESKTOP/$TITLE.txt' ]" 120
sleep 0.5
shoot packed 906x710

# A chapter again, then 设置: the night theme, wider lines and paragraphs apart, by turning the
# mouse wheel over the panel's controls (theme one step down, line spacing five tenths up,
# paragraph spacing ten pixels up, margins forty pixels wide).
click_at 100 57 2
sleep 1.5
click_at 802 34
PANEL=$(timeout 10 xdotool search --sync --name "^设置\$" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$PANEL")"
wheel() {
    xdotool mousemove $((X + $1)) $((Y + $2)) click --repeat "$3" --delay 60 "$4"
}
wheel 150 20 1 5
wheel 150 123 5 4
wheel 150 155 10 4
wheel 150 187 40 4
sleep 0.5
shoot night 906x710
echo "screenshots in $OUT"
