#!/usr/bin/env bash
# Configures and builds the tree into ./build (Ninja, ccache when present): every target, or only the
# targets named (`build.sh first_window`, `build.sh Cardwright`).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BUILD_DIR:-$root/build}
type=${QUILLON_BUILD_TYPE:-RelWithDebInfo}
jobs=${QUILLON_JOBS:-$(nproc)}
# Paths relative to the tree and no working folder in the hash, so that several checkouts of the tree
# share one compiler cache (debug information then names the checkout that compiled first).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
targets=()
for target in "$@"; do
  targets+=(--target "$target")
done
cmake --build "$build" -j "$jobs" "${targets[@]}"
