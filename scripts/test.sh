#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# A second run skips what is installed and built already.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${SOFTDESK_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
# Only a test needs Debian 12's Node.js 18 (unpacked, not installed, when
# the machine's node is another); the demo and the package do not fetch it.
"$root/testing/browser/debian-node18" --fetch ||
  echo "test: no Debian 12 Node.js 18; media_browser_peer_node18 will skip" >&2
# An unformatted file fails the run before anything is built.
"$root/scripts/check-format.sh"
if [ ! -f "$build/build.ninja" ]; then
  # The tests want optimised code but no debug information: -Og without -g
  # compiles in about half the time of -O2 -g (and 13 % less than -O1).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-Og -DNDEBUG"
fi
jobs=$(nproc)
cmake --build "$build" -j "$jobs"
# Tests run in parallel; each starts the servers it needs. Most of their
# time is spent waiting on those servers, the peers and timers, not
# computing (one test a core left two cores 78 % idle), so four run a
# core, at most 16 at once for the memory of the browser and media tests.
tests=$((jobs * 4))
[ "$tests" -le 16 ] || tests=16
# The fuzz targets' own clang build goes on beside the tests at idle priority,
# so it takes only the time the tests leave.
idle=(nice -n 19)
if chrt --idle 0 true 2>/dev/null; then idle=(chrt --idle 0); fi
if ionice -c 3 true 2>/dev/null; then idle+=(ionice -c 3); fi
fuzz_log="$build/fuzz-build.log"
SOFTDESK_BUILD_DIR="$build" "${idle[@]}" "$root/scripts/fuzz.sh" --build-only >"$fuzz_log" 2>&1 &
fuzz_build=$!
tests_status=0
ctest --test-dir "$build" -j "$tests" --output-on-failure --timeout 600 -LE benchmark || tests_status=$?
fuzz_status=0
wait "$fuzz_build" || fuzz_status=$?
if [ "$fuzz_status" != 0 ]; then
  cat "$fuzz_log" >&2
  echo "test: the fuzz targets did not build" >&2
  exit 1
fi
[ "$tests_status" = 0 ] || exit "$tests_status"
# Then the fuzz targets, each for a fixed count of inputs.
SOFTDESK_BUILD_DIR="$build" "$root/scripts/fuzz.sh"
