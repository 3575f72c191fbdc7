#!/usr/bin/env bash
# Installs what is missing, builds the reader and starts it. Without a display it runs on a
# virtual one (xvfb-run), where it works as usual but is seen by nobody.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DMOYING_BUILD_BENCH=OFF
cmake --build build/run -j "$(nproc)" --target moying

program=build/run/src/app/moying
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program"
fi
echo "No display: starting the reader on a virtual one (xvfb-run)."
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program"
