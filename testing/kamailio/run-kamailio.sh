#!/usr/bin/env bash
# Starts the project's Kamailio test server in the foreground:
#   run-kamailio.sh WORKDIR CERTDIR [EXTRA_USERS_TSV]
# Writes kamailio.cfg and tls.cfg into WORKDIR (absolute paths: Kamailio
# chdirs), provisions the demo SIP users (testing/demo_sip_users.tsv) plus
# any test-only users in the digest htable, then execs Kamailio (-DD -E) so
# the caller's SIGTERM stops it. Listeners on 127.0.0.1: UDP 5060 (sipp),
# ws 5070, wss 5071, and UDP 3478-3483, the STUN servers of env/local.env
# (Kamailio's stun module answers their binding requests). Request users "sippNNNN" are relayed to UDP port NNNN
# on 127.0.0.1, where the tests run sipp; with SOFTDESK_KAMAILIO_LAN set (see
# below) users "farNNNN" go to port NNNN of a far network. The call records
# go to WORKDIR/acc (acc_*.log), where the local service reads them
# (--kamailio-acc). SOFTDESK_KAMAILIO_FINAL_ANSWER_MS shortens the time a
# request waits for its final answer (below).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mkdir -p "${1:?usage: run-kamailio.sh WORKDIR CERTDIR [USERS_TSV]}" && cd "$1" && pwd)"
certs="$(cd "${2:?certificate directory}" && pwd)"
extra="${3:-}"
users_file="$here/../demo_sip_users.tsv"
[ -s "$certs/server.crt" ] && [ -s "$certs/server.key" ] || { echo "no certificate in $certs" >&2; exit 2; }

# Digest users: one htable assignment per "login<TAB>password" line. Logins
# and passwords are checked so that no line can change the configuration.
users=""
add_users() {
  while IFS=$'\t' read -r login password _domain; do
    case "$login" in ''|'#'*) continue ;; esac
    if ! [[ "$login" =~ ^[A-Za-z0-9._-]+$ && "$password" =~ ^[A-Za-z0-9._-]+$ ]]; then
      echo "skipping unusable SIP user line" >&2; continue
    fi
    users+="    \$sht(auth=>$login) = \"$password\";"$'\n'
  done < "$1"
}
add_users "$users_file"
[ -n "$extra" ] && add_users "$extra"

cat > "$work/tls.cfg" <<TLS
[server:default]
method = TLSv1.2+
verify_certificate = no
require_certificate = no
private_key = $certs/server.key
certificate = $certs/server.crt

[client:default]
method = TLSv1.2+
verify_certificate = no
require_certificate = no
TLS

# A second network for tests whose far ends are in a namespace of their
# own: SOFTDESK_KAMAILIO_LAN is this server's address there (a UDP listener
# on port 5060), SOFTDESK_KAMAILIO_FAR_HOST the far ends' address, to which
# request users "farNNNN" are relayed on UDP port NNNN.
lan="${SOFTDESK_KAMAILIO_LAN:-}"
far="${SOFTDESK_KAMAILIO_FAR_HOST:-127.0.0.1}"
ipv4='^([0-9]{1,3}\.){3}[0-9]{1,3}$'
for address in "$lan" "$far"; do
  [ -z "$address" ] || [[ "$address" =~ $ipv4 ]] || { echo "not an IPv4 address: $address" >&2; exit 2; }
done
# How long a request waits for its final answer before the server gives it
# up (tm's fr_timer, 30 s, and fr_inv_timer, 60 s): a test of a ring the
# server ends shortens both with SOFTDESK_KAMAILIO_FINAL_ANSWER_MS.
fr_timer=30000
fr_inv_timer=60000
if [ -n "${SOFTDESK_KAMAILIO_FINAL_ANSWER_MS:-}" ]; then
  [[ "$SOFTDESK_KAMAILIO_FINAL_ANSWER_MS" =~ ^[0-9]{3,6}$ ]] || { echo "not a time in ms" >&2; exit 2; }
  fr_timer="$SOFTDESK_KAMAILIO_FINAL_ANSWER_MS"
  fr_inv_timer="$SOFTDESK_KAMAILIO_FINAL_ANSWER_MS"
fi
lan_listen=""
lan_socket="udp:127.0.0.1:5060"
if [ -n "$lan" ]; then
  lan_listen="listen=udp:$lan:5060"
  lan_socket="udp:$lan:5060"
fi

sed -e "s|@WORKDIR@|$work|g" -e "s|@LAN_LISTEN@|$lan_listen|" -e "s|@LAN_SOCKET@|$lan_socket|" \
  -e "s|@FAR_HOST@|$far|" \
  -e "s|@FR_TIMER_MS@|$fr_timer|" -e "s|@FR_INV_TIMER_MS@|$fr_inv_timer|" "$here/kamailio.cfg.in" > "$work/kamailio.cfg.tmp"
# Users go into the htable's init route.
awk -v users="$users" '{ if ($0 ~ /@USERS@/) printf "%s", users; else print }' \
  "$work/kamailio.cfg.tmp" > "$work/kamailio.cfg"
rm -f "$work/kamailio.cfg.tmp"
chmod 600 "$work/kamailio.cfg"
mkdir -p "$work/run" "$work/acc"
exec kamailio -DD -E -m 64 -M 8 -f "$work/kamailio.cfg" -w "$work" -Y "$work/run" -P "$work/kamailio.pid"
