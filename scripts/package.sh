#!/usr/bin/env bash
# Builds the reader for release, packs it as a .deb and checks the package: its files, its
# dependencies, the desktop entry and lintian. Prints the package's path at the end.
#   bash scripts/package.sh [BUILD_DIR]    (default build/package)
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build/package}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    -DMOYING_BUILD_BENCH=OFF -DMOYING_BUILD_GUI=ON
cmake --build "$dir" -j "$(nproc)" --target moying

rm -f "$dir"/moying_*.deb
cpack --config "$dir/CPackConfig.cmake" -B "$dir"
debs=("$dir"/moying_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "package.sh: expected one moying_*.deb in $dir, found: ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}

fail() {
    echo "package.sh: $deb: $*" >&2
    exit 1
}

dpkg-deb -I "$deb"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/moying ./usr/share/applications/moying.desktop \
    ./usr/share/icons/hicolor/scalable/apps/moying.svg ./usr/share/doc/moying/copyright; do
    grep -q " $path\$" <<<"$contents" || fail "$path is missing"
done
# Tests, benchmarks and the demo site have no place on a user's machine.
programs=$(awk '$6 ~ /^\.\/usr\/bin\/./ { print $6 }' <<<"$contents")
[ "$programs" = ./usr/bin/moying ] || fail "programs other than moying: $programs"

depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libqt6network6 libcurl4 libsqlite3-0 qt6-translations-l10n; do
    grep -Eq "(^|[ ,])$library([ ,(]|\$)" <<<"$depends" || fail "Depends lacks $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for font in fonts-noto-cjk fonts-lxgw-wenkai fonts-hanazono; do
    grep -Eq "(^|[ ,])$font([ ,(]|\$)" <<<"$recommends" || fail "Recommends lacks $font: $recommends"
done

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/moying.desktop"
# The stripped program still starts: --version ends it before any window opens.
version=$(dpkg-deb -f "$deb" Version)
said=$("$unpacked/usr/bin/moying" --version) || fail "moying --version failed"
[ "$said" = "moying $version" ] || fail "moying --version says '$said', the package is $version"

# Lintian's warnings and notes are shown; its errors fail the package.
if ! report=$(lintian --fail-on error --display-info "$deb" 2>&1); then
    echo "$report" >&2
    fail "lintian reports errors"
fi
echo "$report"

echo "Package: $(realpath "$deb")"
