#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
# A second run finds everything installed and does nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js runs the browser test peer (built-in modules only, Node 18 or
# newer); an image may bring its own build, so Debian's is only a fallback.
command -v node >/dev/null || missing+=(nodejs)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#wanted[@]} packages present"
else
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A machine with a newer node also gets Debian 12's Node.js 18 unpacked
# (not installed) for the test that keeps the browser peer running on it.
if [ "$(node -p 'process.versions.node.split(".")[0]')" != 18 ]; then
  "$here/../testing/browser/debian-node18" --fetch ||
    echo "install-deps: no Debian 12 Node.js 18; media_browser_peer_node18 will skip" >&2
fi
