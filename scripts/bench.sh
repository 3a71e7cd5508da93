#!/usr/bin/env bash
# Builds the benchmarks (and only them) in release mode into ./build-release and runs every benchmark
# program; each prints its own summary lines (such as "preview-seconds-2gb: <s>" or
# "feather-mask-cpu-ms-512-rows: <ms> ...") after its table, and they are repeated together at the end.
# Extra arguments go to every program. The machine comes first (its processor and what memcpy copies on
# one core), so that every figure is read beside it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLON_BENCH_DIR:-$root/build-release}
"$root/scripts/install-deps.sh"
QUILLON_BUILD_DIR="$build" QUILLON_BUILD_TYPE=Release "$root/scripts/build.sh" benchmarks
machine=$("$build/bin/machine_bench")
echo "$machine"
summary=()
while IFS= read -r line; do
  summary+=("$line")
done <<<"$machine"
for program in "$build"/bin/*_bench; do
  [ -x "$program" ] || continue
  [ "$(basename "$program")" = machine_bench ] && continue
  echo "== $(basename "$program")"
  output=$("$program" "$@")
  echo "$output"
  while IFS= read -r line; do
    summary+=("$line")
  done < <(grep -E '^[a-z0-9-]+: ' <<<"$output" || true)
done
echo "== summary"
if [ ${#summary[@]} -gt 0 ]; then
  printf '%s\n' "${summary[@]}"
fi
