#!/usr/bin/env bash
# Builds the tree in release mode into its own folder and runs the benchmark programs, then prints the
# summary lines ("name: value ...") that each program ends with.
# Extra arguments go to every program (for example --benchmark_filter=...).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_BUILD_DIR:-$root/build-bench}
jobs=${QUILLON_JOBS:-$(nproc)}

# The benchmark programs, in the order they run.
programs=(
  feathermask_bench
)

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs" --target "${programs[@]}"

summary=()
for program in "${programs[@]}"; do
  echo "== $program"
  output=$("$build/bin/$program" --benchmark_color=false "$@")
  echo "$output"
  while IFS= read -r line; do
    summary+=("$line")
  done < <(grep -E '^[a-z0-9-]+: ' <<<"$output" || true)
done

echo "== summary"
printf '%s\n' "${summary[@]}"
