#!/usr/bin/env bash
# Makes a test CA and a server certificate for 127.0.0.1 (and localhost)
# signed by it, into the directory given as the argument. Idempotent: an
# existing set whose certificate still verifies against its CA is kept.
# Output: ca.crt, ca.key, server.crt, server.key.
set -euo pipefail
dir="${1:?usage: make-test-certs.sh DIR}"
mkdir -p "$dir"
cd "$dir"
if [ -s ca.crt ] && [ -s server.crt ] && [ -s server.key ] &&
   openssl verify -CAfile ca.crt server.crt >/dev/null 2>&1 &&
   openssl x509 -in server.crt -noout -checkend 86400 >/dev/null 2>&1; then
  exit 0
fi
# Build in a scratch directory and move into place, so parallel runs never
# see a half-written set.
tmp="$(mktemp -d "$dir/.certs.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -sha256 \
  -subj "/CN=Softdesk Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$tmp/ca.key" -out "$tmp/ca.crt" >/dev/null 2>&1
openssl req -newkey rsa:2048 -nodes -sha256 -subj "/CN=127.0.0.1" \
  -keyout "$tmp/server.key" -out "$tmp/server.csr" >/dev/null 2>&1
cat > "$tmp/ext.cnf" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost
EXT
openssl x509 -req -in "$tmp/server.csr" -CA "$tmp/ca.crt" -CAkey "$tmp/ca.key" -CAcreateserial \
  -days 825 -sha256 -extfile "$tmp/ext.cnf" -out "$tmp/server.crt" >/dev/null 2>&1
chmod 600 "$tmp/ca.key" "$tmp/server.key"
for f in ca.key ca.crt server.key server.crt; do mv -f "$tmp/$f" "$dir/$f"; done
