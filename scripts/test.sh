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
  # The tests want optimised code but no debug information: -O1 without -g
  # compiles in about 60 % of the time of -O2 -g.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG"
fi
jobs=$(nproc)
cmake --build "$build" -j "$jobs"
# Tests run in parallel; each starts the servers it needs. Most of their
# time is spent waiting on those servers, the peers and timers, not
# computing (one test a core left two cores 78 % idle), so four run a
# core, at most 16 at once for the memory of the browser and media tests.
tests=$((jobs * 4))
[ "$tests" -le 16 ] || tests=16
ctest --test-dir "$build" -j "$tests" --output-on-failure --timeout 600 -LE benchmark
# The fuzz targets (their own clang build), each for a bounded time.
SOFTDESK_BUILD_DIR="$build" "$root/scripts/fuzz.sh"
