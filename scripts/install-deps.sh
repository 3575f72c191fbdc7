#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, run and test the reader.
# Skips packages already installed; uses sudo only when not root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev qt6-translations-l10n libcurl4-openssl-dev libpcre2-dev nlohmann-json3-dev
  libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
  fonts-noto-cjk fonts-lxgw-wenkai fonts-hanazono xvfb xauth xdotool imagemagick libx11-dev
  dpkg-dev file lintian desktop-file-utils
  clang libclang-rt-14-dev
  libssl-dev openssl
  libsqlite3-dev
  libzip-dev epubcheck
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
