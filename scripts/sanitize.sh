#!/usr/bin/env bash
# The slow checks, run by hand before a change is handed in (not part of CI):
#   1. everything built with AddressSanitizer and UndefinedBehaviorSanitizer, every test run (but the
#      operator's road on the real program under X, whose timing bounds are set for a plain build);
#   2. the Qt-free libraries built with ThreadSanitizer, their tests run (the engine's and the control
#      library's among them), and the application's tests, whose print jobs run the engine's threads
#      under the main window;
#   3. the libFuzzer programs of fuzz/ built and each run for QUILLON_FUZZ_SECONDS (default 60).
# Exits non-zero on any finding. Builds go to build-sanitize/{asan,tsan,fuzz} (QUILLON_SANITIZE_DIR);
# QUILLON_JOBS sets the parallel jobs (default 3); QUILLON_SANITIZE_STEPS picks steps ("asan tsan fuzz").
# A crash found by a fuzz program is kept as crash-* in build-sanitize/fuzz/findings/<program>: replay it
# with `<program> <file>` and turn it into a regression test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${QUILLON_SANITIZE_DIR:-$root/build-sanitize}
jobs=${QUILLON_JOBS:-3}
seconds=${QUILLON_FUZZ_SECONDS:-60}
steps=${QUILLON_SANITIZE_STEPS:-asan tsan fuzz}

"$root/scripts/install-deps.sh" sanitize

export CC=clang CXX=clang++
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
nosan_recover="-fno-sanitize-recover=all -fno-omit-frame-pointer"

configure() { # folder, flags, extra cmake arguments...
  local dir=$1 flags=$2
  shift 2
  cmake -S "$root" -B "$dir" "${common[@]}" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" "$@" >/dev/null
}

failed=()

asan() {
  local dir=$out/asan
  echo "== AddressSanitizer and UndefinedBehaviorSanitizer: all tests"
  configure "$dir" "-fsanitize=address,undefined $nosan_recover"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1 \
    LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure -j "$jobs" -LE acceptance) || failed+=(asan)
}

tsan() {
  local dir=$out/tsan
  echo "== ThreadSanitizer: the Qt-free libraries' tests and the application's"
  configure "$dir" "-fsanitize=thread -fno-omit-frame-pointer"
  mapfile -t tests < <(grep -v '^$' "$dir/qt_free_tests.txt")
  tests+=(app_tests settingswin_tests)
  cmake --build "$dir" -j "$jobs" --target "${tests[@]}"
  for t in "${tests[@]}"; do
    echo "-- $t"
    # Qt's own libraries are not instrumented: what happens inside them is left out (scripts/tsan.supp)
    (cd "$dir/bin" && QT_QPA_PLATFORM=offscreen \
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp" \
      "./$t" --gtest_brief=1) || failed+=("tsan:$t")
  done
}

fuzz() {
  local dir=$out/fuzz
  # the programs' own program folders, memory-backed where possible (the savers sync every file)
  scratch=$(mktemp -d "$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/quillon-fuzz.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT # also when a build step fails
  echo "== libFuzzer: every program of fuzz/ for ${seconds} s"
  configure "$dir" "-fsanitize=address,undefined,fuzzer-no-link $nosan_recover" -DQUILLON_FUZZ=ON
  cmake --build "$dir" -j "$jobs" --target fuzzers
  for program in "$dir"/fuzz/*_fuzz; do
    local name corpus findings
    name=$(basename "$program")
    corpus=$dir/corpus/$name
    findings=$dir/findings/$name
    mkdir -p "$corpus" "$findings"
    seeds=()
    [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
    echo "-- $name"
    local home=$scratch/$name
    (cd "$findings" && QUILLON_FUZZ_FOLDER=$home ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
      "$program" -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=20 \
      -print_final_stats=1 "$corpus" "${seeds[@]}" 2>"$findings/log.txt") ||
      { tail -60 "$findings/log.txt"; failed+=("fuzz:$name"); }
    rm -rf "$home"
    grep -E '^stat::number_of_executed_units|^Done ' "$findings/log.txt" | tr '\n' ' '
    echo
  done
  rm -rf "$scratch"
}

for step in $steps; do
  "$step"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "sanitize: FINDINGS in ${failed[*]}"
  exit 1
fi
echo "sanitize: no findings"
