# Shared by the scripts that drive the real reader on a virtual display: a private home with
# its own desktop directory, the demo site, the reader, and clicks at the windows' controls.
# Source it; it expects BUILD to name a build directory holding moying and moying-demo-site.

# Windows open with their client area at (50, 50) on a display without a window manager.
WINDOW_LEFT=50
WINDOW_TOP=50

session_start() {
    SESSION=$(mktemp -d)
    export HOME="$SESSION/home"
    export XDG_CONFIG_HOME="$HOME/.config"
    DESKTOP="$HOME/Desktop"
    mkdir -p "$XDG_CONFIG_HOME"
    echo "XDG_DESKTOP_DIR=\"$DESKTOP\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
    trap session_end EXIT
}

session_end() {
    [ -n "${READER_PID:-}" ] && kill "$READER_PID" 2>/dev/null
    [ -n "${SITE_PID:-}" ] && kill "$SITE_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$SESSION"
}

# Starts the demo site on a free loopback port; SITE holds its address. SITE_DELAY_MS slows
# every reply down.
site_start() {
    "$BUILD/demo/moying-demo-site" --port 0 --delay-ms "${SITE_DELAY_MS:-0}" \
        >"$SESSION/site.out" 2>"$SESSION/site.log" &
    SITE_PID=$!
    for _ in $(seq 100); do
        SITE=$(head -n 1 "$SESSION/site.out" 2>/dev/null || true)
        [ -n "$SITE" ] && return 0
        sleep 0.1
    done
    echo "the demo site did not start" >&2
    return 1
}

reader_start() {
    "$BUILD/src/app/moying" --source-site "$SITE" \
        --suggest-site "$SITE" "$@" >"$SESSION/reader.log" 2>&1 &
    READER_PID=$!
    if ! timeout 30 xdotool search --sync --name "墨萤小说阅读器 测试版" >/dev/null; then
        echo "the reader did not open its window:" >&2
        cat "$SESSION/reader.log" >&2
        return 1
    fi
}

# Clicks (or double-clicks with "2") at a point of a window's client area.
click_at() {
    xdotool mousemove $((WINDOW_LEFT + $1)) $((WINDOW_TOP + $2)) click --repeat "${3:-1}" \
        --delay 80 1
}

# Waits up to $2 seconds (10 by default) for the command $1 to succeed.
wait_for() {
    for _ in $(seq $((${2:-10} * 10))); do
        eval "$1" && return 0
        sleep 0.1
    done
    echo "waited in vain for: $1" >&2
    return 1
}
