#!/usr/bin/env bash
# Builds in release mode into ./build-release and runs every benchmark program; each prints its own
# summary lines (such as "preview-seconds-2gb: <s>") after its table.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_DIR:-$root/build-release}
"$root/scripts/install-deps.sh"
QUILLON_BUILD_DIR="$build" QUILLON_BUILD_TYPE=Release "$root/scripts/build.sh"
for program in "$build"/bin/*_bench; do
  [ -x "$program" ] || continue
  echo "== $(basename "$program")"
  "$program" "$@"
done
