#!/usr/bin/env bash
# Installs what is missing, builds the reader and the demo novel site, starts the site on a
# free loopback port and opens the reader on it; when the reader closes, the site stops.
# Options given to this script go to the reader and win over the demo site's addresses, e.g.
#   bash scripts/run.sh --source-site https://novels.example.org
# Without a display it runs on a virtual one (xvfb-run), where it works as usual but is seen
# by nobody.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DMOYING_BUILD_BENCH=OFF
cmake --build build/run -j "$(nproc)" --target moying moying-demo-site

site_output=$(mktemp)
build/run/demo/moying-demo-site --port 0 >"$site_output" &
site_pid=$!
trap 'kill "$site_pid" 2>/dev/null; wait "$site_pid" 2>/dev/null; rm -f "$site_output"' EXIT
site=""
for _ in $(seq 100); do
    site=$(head -n 1 "$site_output")
    [ -n "$site" ] && break
    sleep 0.1
done
if [ -z "$site" ]; then
    echo "The demo site did not start." >&2
    exit 1
fi
echo "Demo novel site at $site"

reader=(build/run/src/app/moying --source-site "$site"
    --suggest-site "$site" "$@")
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    "${reader[@]}"
else
    echo "No display: starting the reader on a virtual one (xvfb-run)."
    xvfb-run -a -s "-screen 0 1280x1024x24" "${reader[@]}"
fi
