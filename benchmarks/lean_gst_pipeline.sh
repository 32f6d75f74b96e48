#!/usr/bin/env bash
# A call's audio in a lean GStreamer pipeline without webrtcbin (not a test;
# run by hand): the same processing as our sessions (echo canceller, Opus,
# RTP session, DTLS-SRTP, jitter buffer) with UDP in place of ICE, two
# gst-launch-1.0 processes calling each other over loopback. Prints each
# end's CPU over SECONDS (default 15) from /proc.
#
#   benchmarks/lean_gst_pipeline.sh [seconds]
set -euo pipefail
seconds=${1:-15}
end() { # name, send port, receive port, SSRC, tone, DTLS client
  echo "rtpsession name=s$1 dtlssrtpenc name=e$1 connection-id=c$1 is-client=$6" \
    "! udpsink host=127.0.0.1 port=$2 sync=false async=false" \
    "udpsrc port=$3 ! dtlssrtpdec name=d$1 connection-id=c$1" \
    "audiotestsrc is-live=true wave=sine-table samplesperbuffer=960 freq=$5 volume=0.3" \
    "! audio/x-raw,rate=48000,channels=1,format=S16LE ! webrtcdsp probe=p$1" \
    "! opusenc frame-size=20 inband-fec=true audio-type=voice ! rtpopuspay pt=111 ssrc=$4" \
    "! valve ! rtpdtmfmux ! s$1.send_rtp_sink s$1.send_rtp_src ! e$1.rtp_sink_0" \
    "s$1.send_rtcp_src ! e$1.rtcp_sink_0 d$1.rtp_src ! s$1.recv_rtp_sink s$1.recv_rtp_src" \
    "! application/x-rtp,media=audio,clock-rate=48000,encoding-name=OPUS,payload=111" \
    "! rtpjitterbuffer latency=60 ! rtpopusdepay ! opusdec plc=true" \
    "! audio/x-raw,rate=48000,channels=1,format=S16LE ! webrtcechoprobe name=p$1" \
    "! fakesink sync=true d$1.rtcp_src ! s$1.recv_rtcp_sink"
}
# shellcheck disable=SC2046
gst-launch-1.0 -q $(end A 5002 5004 1111 440 true) >/dev/null 2>&1 &
a=$!
# shellcheck disable=SC2046
gst-launch-1.0 -q $(end B 5004 5002 2222 1000 false) >/dev/null 2>&1 &
b=$!
trap 'kill $a $b 2>/dev/null || true' EXIT
cpu() { awk '{print $14 + $15}' "/proc/$1/stat"; }
sleep 4
a0=$(cpu $a) b0=$(cpu $b)
sleep "$seconds"
a1=$(cpu $a) b1=$(cpu $b)
tick=$(getconf CLK_TCK)
awk -v a=$((a1 - a0)) -v b=$((b1 - b0)) -v t="$tick" -v s="$seconds" \
  'BEGIN { printf "CPU per call end: %.2f%% and %.2f%% of a core\n", 100 * a / t / s, 100 * b / t / s }'
