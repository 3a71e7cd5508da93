#!/usr/bin/env bash
# Configures and builds the tree into ./build (Ninja, ccache when present).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BUILD_DIR:-$root/build}
type=${QUILLON_BUILD_TYPE:-RelWithDebInfo}
jobs=${QUILLON_JOBS:-$(nproc)}
# Paths relative to the tree, so that several checkouts of the tree share one compiler cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$build" -j "$jobs"
