#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; installs only what is missing.
# `install-deps.sh sanitize` adds what scripts/sanitize.sh needs (clang, its sanitizer and fuzzer
# runtimes, clang-tidy); CI does not. xdotool, openbox, imagemagick and x11-utils drive and photograph the
# real program window in the acceptance test, which python3 runs.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config mold
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libopenjp2-7-dev libssl-dev
  fonts-noto-cjk fonts-dejavu-core xvfb xauth
  xdotool openbox imagemagick x11-utils python3
)
if [ "${1:-}" = sanitize ]; then
  packages+=(clang libclang-rt-14-dev llvm clang-tidy)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
echo "installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
