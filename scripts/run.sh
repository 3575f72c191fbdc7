#!/usr/bin/env bash
# Installs what is missing, builds the reader and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DMOYING_BUILD_BENCH=OFF
cmake --build build/run -j "$(nproc)"

if [ -x build/run/src/app/moying ]; then
    exec build/run/src/app/moying
fi
echo "Built the text and web libraries; the reader's windows are not part of this build yet."
