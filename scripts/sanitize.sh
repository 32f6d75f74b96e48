#!/usr/bin/env bash
# Builds the application and the working-day test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own (build-asan/) and
# runs the day there. Too slow for CI on two cores; run it by hand:
#   scripts/sanitize.sh              configure once, build, run the day
#   scripts/sanitize.sh -R REGEX     run other tests of that build instead
# Any sanitizer report fails the run (halt_on_error). Leak checking is off:
# GStreamer, GLib and fontconfig keep process-lifetime caches that LSan
# reports as leaks; the day checks its own memory figure instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${SOFTDESK_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${SOFTDESK_JOBS:-3}"
tests="e2e_day_at_the_desk"
if [ "${1:-}" = "-R" ] && [ -n "${2:-}" ]; then tests=$2; fi

flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
# The application, the local service the tests start, and the tests named.
targets=(vexmoor-softdesk softdesk_local_service)
if [ "$tests" = "e2e_day_at_the_desk" ]; then targets+=(e2e_day_at_the_desk); else targets+=(all); fi
nice cmake --build "$build" -j "$jobs" --target "${targets[@]}"

# A small quarantine keeps the resident size (which the day checks) close
# to what the process really holds.
export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=1:quarantine_size_mb=16:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# Sanitized code runs several times slower: the day gets more time here.
if [ "$tests" = "e2e_day_at_the_desk" ]; then
  ctest --test-dir "$build" -R sip_test_certs --output-on-failure
  cd "$build/tests/e2e"
  exec env QT_QPA_PLATFORM=offscreen SOFTDESK_SOURCE_DIR="$root" SOFTDESK_BINARY_DIR="$build" \
    timeout 1200 "$root/testing/netns-run" ./e2e_day_at_the_desk
fi
ctest --test-dir "$build" -R "$tests" --output-on-failure --timeout 900
