#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/, a clang build of its own) and runs them.
#   scripts/fuzz.sh                       every target through CTest: a fixed
#                                         count of inputs from a fixed seed, the
#                                         same on every run; a failed property
#                                         or a crash fails it
#   scripts/fuzz.sh --build-only          builds the targets and runs nothing
#   scripts/fuzz.sh --runs N [--jobs J] [TARGET...]
#                                         a long campaign: N inputs a target, J
#                                         targets at once (default 3); logs,
#                                         corpora and findings under
#                                         $SOFTDESK_BUILD_DIR/fuzz/long/
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${SOFTDESK_BUILD_DIR:-$root/build}/fuzz"
clang=$(command -v clang++-14 || command -v clang++)
targets_all=(sip_message sdp_text deep_link server_json)

runs=""
jobs=3
build_only=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1; shift ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=("${targets_all[@]}")

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$clang"
fi
cmake --build "$build" -j "${SOFTDESK_JOBS:-$(nproc)}"
[ "$build_only" = 0 ] || exit 0

if [ -z "$runs" ]; then
  # A target runs on one core for a fixed count of inputs, so several at
  # once (a core each) give the same results as one after another.
  exec ctest --test-dir "$build" --output-on-failure -L fuzz -j "${SOFTDESK_JOBS:-$(nproc)}"
fi

long="$build/long"
mkdir -p "$long"
# A small quarantine and no allocation stacks double the rate of the
# string-heavy targets; the bounded runs keep the full reports.
export ASAN_OPTIONS="detect_leaks=0:malloc_context_size=0:quarantine_size_mb=16"
run_one() {
  local t=$1
  mkdir -p "$long/$t" "$long/$t-findings"
  local dict=()
  [ -f "$root/fuzz/dict/$t.dict" ] && dict=("-dict=$root/fuzz/dict/$t.dict")
  "$build/fuzz_$t" -runs="$runs" -reload=0 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    "${dict[@]}" -artifact_prefix="$long/$t-findings/" "$long/$t" "$root/fuzz/corpus/$t" \
    >"$long/$t.log" 2>&1 && echo "fuzz: $t done" || echo "fuzz: $t FAILED (see $long/$t.log)"
}
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 5; done
  run_one "$t" &
done
wait
grep -H -E "^Done|stat::number_of_executed_units|cov:.*DONE" "$long"/*.log || true
