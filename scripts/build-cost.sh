#!/usr/bin/env bash
# States what a build costs a new machine: configures into an empty folder, builds without the compiler
# cache and prints
#   build-seconds: <wall seconds of the build>
#   build-step-seconds: <the sum of every step's seconds, from the build's own step log>
# and the ten most expensive steps. With --first-window it builds only what scripts/run.sh builds before
# the first window. QUILLON_JOBS sets the parallel jobs (default: the processors this process may use);
# held to fewer processors (`taskset -c 0,1 bash scripts/build-cost.sh`) it shows a small machine.
# QUILLON_COST_DIR names the folder (default: a new temporary one, removed afterwards); the build type is
# QUILLON_BUILD_TYPE as for scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=()
case "${1:-}" in
  "") ;;
  --first-window) targets=(--target first_window) ;;
  -h | --help)
    echo "usage: bash scripts/build-cost.sh [--first-window]"
    exit 0
    ;;
  *)
    echo "usage: bash scripts/build-cost.sh [--first-window]" >&2
    exit 2
    ;;
esac

"$root/scripts/install-deps.sh"
if [ -n "${QUILLON_COST_DIR:-}" ]; then
  dir=$QUILLON_COST_DIR
  rm -rf "$dir"
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/quillon-cost.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
fi
export CCACHE_DISABLE=1
jobs=${QUILLON_JOBS:-$(nproc)}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="${QUILLON_BUILD_TYPE:-RelWithDebInfo}" ${QUILLON_COST_CMAKE_ARGS:-} >/dev/null
start=$(date +%s.%N)
cmake --build "$dir" -j "$jobs" "${targets[@]}" >"$dir/build-output.txt" || {
  tail -40 "$dir/build-output.txt"
  exit 1
}
end=$(date +%s.%N)

echo "jobs: $jobs on $(nproc) processors"
awk -v s="$start" -v e="$end" 'BEGIN { printf "build-seconds: %.1f\n", e - s }'
# The step log holds a line for each output of each step run: start and end in ms, the output, the
# command's hash. A step with several outputs counts once.
steps=$(awk -F'\t' 'NR > 1 && !seen[$1 FS $2 FS $5]++ { printf "%.1f\t%s\n", ($2 - $1) / 1000, $4 }' \
  "$dir/.ninja_log" | sort -rn)
awk -F'\t' '{ sum += $1 } END { printf "build-step-seconds: %.1f (%d steps)\n", sum, NR }' <<<"$steps"
echo "the ten most expensive steps (seconds):"
head -10 <<<"$steps"
