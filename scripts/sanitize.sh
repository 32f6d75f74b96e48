#!/usr/bin/env bash
# Builds the application and the working-day test with AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own (build-asan/) and
# runs the day there. Too slow for CI on two cores; run it by hand:
#   scripts/sanitize.sh                  configure once, build, run the day
#   scripts/sanitize.sh --leaks          the same with the leak check
#   scripts/sanitize.sh -R REGEX         run other tests of that build instead
#                                        (builds only the tests it names)
# Any sanitizer report fails the run (halt_on_error). The leak check is off
# by default: GLib, GStreamer and PulseAudio are built without frame
# pointers, so with the fast unwinder their allocations show no caller and
# cannot be told apart. --leaks records full stack traces (much slower),
# reads the third-party suppressions in scripts/sanitize-leaks.supp and
# skips the day's memory figure (the stack traces take memory of their own).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${SOFTDESK_ASAN_BUILD_DIR:-$root/build-asan}"
jobs="${SOFTDESK_JOBS:-3}"
tests="e2e_day_at_the_desk"
leaks=0
while [ $# -gt 0 ]; do
  case "$1" in
    --leaks) leaks=1 ;;
    -R) tests=${2:?-R needs a regular expression}; shift ;;
    *) echo "usage: $0 [--leaks] [-R REGEX]" >&2; exit 2 ;;
  esac
  shift
done

flags="-O1 -g1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=undefined"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
# The application, the local service the tests start, and the tests named
# (a test's executable has the test's name; fixtures such as the test
# certificates have none).
targets=(vexmoor-softdesk softdesk_local_service)
for name in $(ctest --test-dir "$build" -N -R "$tests" | sed -n 's/^ *Test *#[0-9]*: *//p'); do
  if ninja -C "$build" -t query "$name" >/dev/null 2>&1; then targets+=("$name"); fi
done
nice cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:quarantine_size_mb=16:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
# The tests scale their waits for outcomes by this (tests/support/sanitized_run.h).
if [ "$leaks" = 1 ]; then
  export SOFTDESK_SANITIZER=leaks
  ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:malloc_context_size=30:$ASAN_OPTIONS"
  export LSAN_OPTIONS="suppressions=$root/scripts/sanitize-leaks.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
  # QTest ends a test function after 5 minutes; the slow unwinder needs more.
  export QTEST_FUNCTION_TIMEOUT=1800000
else
  export SOFTDESK_SANITIZER=address
  # A small quarantine keeps the resident size (which the day checks) close
  # to what the process really holds.
  ASAN_OPTIONS="detect_leaks=0:$ASAN_OPTIONS"
fi

start=$SECONDS
status=0
if [ "$tests" = "e2e_day_at_the_desk" ]; then
  ctest --test-dir "$build" -R sip_test_certs --output-on-failure
  (cd "$build/tests/e2e" &&
    env QT_QPA_PLATFORM=offscreen SOFTDESK_SOURCE_DIR="$root" SOFTDESK_BINARY_DIR="$build" \
      timeout 1800 "$root/testing/netns-run" ./e2e_day_at_the_desk) || status=$?
else
  ctest --test-dir "$build" -R "$tests" --output-on-failure --timeout 900 || status=$?
fi
echo "sanitize.sh: $SOFTDESK_SANITIZER run of '$tests' ended with status $status after $((SECONDS - start)) s"
exit "$status"
