#!/usr/bin/env bash
# The demo: installs what is missing, builds the application and the local
# service, then runs the application against the local service and the
# project's Kamailio on 127.0.0.1. Quitting the application stops both.
# A second run skips what is installed and built already.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${SOFTDESK_BUILD_DIR:-$root/build}"
"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)" --target vexmoor-softdesk softdesk_local_service

run="$build/demo"
mkdir -p "$run"
# The SIP server's certificate, from a test CA the default build trusts.
"$root/testing/make-test-certs.sh" "$build/testing/certs"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "${pulse_dir:-}" ]; then "$root/testing/pulseaudio/pulse-daemon" stop "$pulse_dir" || true; fi
}
trap cleanup EXIT INT TERM

for port in 18080 18081 18053 5060 5070 5071; do
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "demo: port $port on 127.0.0.1 is in use; stop what holds it first" >&2
    exit 1
  fi
done

"$build/tools/local_service/softdesk_local_service" --quiet >"$run/local_service.log" 2>&1 &
pids+=($!)
"$root/testing/kamailio/run-kamailio.sh" "$run/kamailio" "$build/testing/certs" >"$run/kamailio.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  if (exec 3<>/dev/tcp/127.0.0.1/18080) 2>/dev/null && (exec 3<>/dev/tcp/127.0.0.1/5071) 2>/dev/null; then
    break
  fi
  sleep 0.1
done

# Audio: the desktop's sound server, or a private one with virtual devices.
if ! pactl info >/dev/null 2>&1; then
  pulse_dir="$run/pulse"
  export PULSE_SERVER=$("$root/testing/pulseaudio/pulse-daemon" start "$pulse_dir")
fi

echo "demo: local service on http://127.0.0.1:18080, Kamailio wss on 127.0.0.1:5071"
echo "demo: sign in with the logins in tools/local_service/README.md"
"$build/src/root/vexmoor-softdesk" "$@"
