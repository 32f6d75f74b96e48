#!/usr/bin/env bash
# The demo: installs what is missing, builds the application and the local
# service, then runs the application against the local service and the
# project's Kamailio on 127.0.0.1. Quitting the application stops both.
# A second run skips what is installed and built already.
#   scripts/demo.sh [--answering-peer[=LOGIN]] [application options]
# --answering-peer also starts a second demo SIP account (102 unless LOGIN
# is given) that answers every call after a ring and plays a tone, so a call
# placed from the window is answered; it stops with the demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# A build folder of its own: the tests' build (scripts/test.sh, build/) is
# optimised for compile time, the demo's keeps debug information, and
# neither run reconfigures or rebuilds the other's.
build="${SOFTDESK_DEMO_BUILD_DIR:-$root/build-demo}"

peer_login=""
app_args=()
for arg in "$@"; do
  case "$arg" in
    --answering-peer) peer_login=102 ;;
    --answering-peer=*) peer_login="${arg#--answering-peer=}" ;;
    *) app_args+=("$arg") ;;
  esac
done
if [ -n "$peer_login" ] &&
  ! awk -F'\t' -v login="$peer_login" '$1 == login { found = 1 } END { exit !found }' \
    "$root/testing/demo_sip_users.tsv"; then
  echo "demo: $peer_login is not a SIP login of testing/demo_sip_users.tsv" >&2
  exit 1
fi

"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=(vexmoor-softdesk softdesk_local_service)
if [ -n "$peer_login" ]; then targets+=(softdesk_answering_peer); fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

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

# The local service learns the calls through Kamailio from its call records,
# so the history shows the calls made in the demo.
"$build/tools/local_service/softdesk_local_service" --quiet --kamailio-acc "$run/kamailio/acc" \
  >"$run/local_service.log" 2>&1 &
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

if [ -n "$peer_login" ]; then
  "$build/tools/answering_peer/softdesk_answering_peer" --accounts "$root/testing/demo_sip_users.tsv" \
    --login "$peer_login" --ca "$build/testing/certs/ca.crt" >"$run/answering_peer.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do
    if grep -q "^registered" "$run/answering_peer.log"; then break; fi
    sleep 0.1
  done
  if grep -q "^registered" "$run/answering_peer.log"; then
    echo "demo: the answering peer is $peer_login: dial it from the window; it answers after a ring with a tone"
  else
    echo "demo: the answering peer did not register; see $run/answering_peer.log" >&2
  fi
fi

echo "demo: local service on http://127.0.0.1:18080, Kamailio wss on 127.0.0.1:5071"
echo "demo: sign in as demouser, password Softdesk-demo-1, and pick the SIP account 101"
echo "demo: (the other demo logins are listed in tools/local_service/README.md)"
"$build/src/root/vexmoor-softdesk" ${app_args[@]+"${app_args[@]}"}
