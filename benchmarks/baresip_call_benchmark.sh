#!/usr/bin/env bash
# What a call end costs Debian's baresip on this machine, the native client
# closest to our call's audio work (not a test; run by hand, beside
# call_benchmark --steady and media_floor_benchmark, in the same rounds):
#
#   benchmarks/baresip_call_benchmark.sh [seconds=12]
#
# Two baresip processes call each other over loopback in a private network
# namespace: Opus at 48 kHz (20 ms frames), DTLS-SRTP, ICE, RTP/RTCP muxed,
# a 60 ms jitter buffer, a sine tone in and a bridge device out (no sound
# card). What Debian's build lacks of our call end: echo cancellation,
# noise suppression and gain control (it has no webrtc-audio-processing
# module), and a real device on either side. Prints the CPU of each call
# end, in % of one core, over the window once both ends are up.
set -euo pipefail
seconds="${1:-12}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: $0 [seconds]" >&2; exit 2; }
command -v baresip >/dev/null || { echo "baresip is not installed (scripts/packages.txt)" >&2; exit 2; }
if [ "${SOFTDESK_IN_NETNS:-}" != "1" ] && [ "$(id -u)" -eq 0 ]; then
  export SOFTDESK_IN_NETNS=1
  exec unshare -n -- "$0" "$@"
fi
if [ "${SOFTDESK_IN_NETNS:-}" = "1" ]; then
  ip link set lo up
  # baresip takes its media address from an interface other than loopback.
  ip link add softdesk0 type veth peer name softdesk1
  ip link set softdesk1 up
  ip addr add 10.98.0.1/24 dev softdesk0
  ip link set softdesk0 up
fi

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# end NAME PORT TONE: a config and a console (a FIFO) for one baresip, whose
# process id goes to $started.
started=""
end() {
  local dir="$work/$1"
  mkdir -p "$dir/.baresip"
  cat > "$dir/.baresip/config" <<CONFIG
poll_method epoll
rtcp_mux yes
sip_listen 127.0.0.1:$2
audio_player aubridge,$1
audio_alert aubridge,$1
audio_source ausine,$3
audio_buffer 60-160
jitter_buffer_delay 3-10
module_path /usr/lib/baresip/modules
module stdio.so
module opus.so
module ausine.so
module aubridge.so
module ice.so
module dtls_srtp.so
module_app account.so
module_app menu.so
opus_bitrate 64000
CONFIG
  echo "<sip:$1@127.0.0.1:$2>;regint=0;medianat=ice;mediaenc=dtls_srtp;audio_codecs=opus/48000/2" \
    > "$dir/.baresip/accounts"
  mkfifo "$dir/console"
  # The FIFO stays open for writing, so the console never sees its end.
  sleep infinity > "$dir/console" &
  pids+=($!)
  HOME="$dir" baresip -f "$dir/.baresip" < "$dir/console" > "$dir/log" 2>&1 &
  started=$!
  pids+=("$started")
}

end a 7610 440
caller=$started
end b 7620 880
callee=$started
ready() { for _ in $(seq 100); do grep -q "baresip is ready" "$work/$1/log" && return 0; sleep 0.1; done; return 1; }
ready a && ready b || { cat "$work/a/log" "$work/b/log" >&2; exit 1; }
echo "/dial sip:b@127.0.0.1:7620" > "$work/a/console"
for _ in $(seq 100); do grep -q "Incoming call" "$work/b/log" && break; sleep 0.1; done
echo "/accept" > "$work/b/console"
for _ in $(seq 100); do
  grep -q "DTLS-SRTP complete" "$work/a/log" && grep -q "DTLS-SRTP complete" "$work/b/log" && break
  sleep 0.1
done
grep -q "DTLS-SRTP complete" "$work/a/log" || { cat "$work/a/log" "$work/b/log" >&2; exit 1; }
sleep 1  # past the set-up

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
a0=$(ticks "$caller"); b0=$(ticks "$callee"); t0=$(date +%s.%N)
sleep "$seconds"
a1=$(ticks "$caller"); b1=$(ticks "$callee"); t1=$(date +%s.%N)
awk -v a="$((a1 - a0))" -v b="$((b1 - b0))" -v hz="$hz" -v t0="$t0" -v t1="$t1" 'BEGIN {
  wall = t1 - t0
  printf "baresip call end CPU over %.1f s: caller %.2f %%, callee %.2f %%, mean %.2f %% of one core\n",
         wall, 100 * a / hz / wall, 100 * b / hz / wall, 50 * (a + b) / hz / wall
}'
