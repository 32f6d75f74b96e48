#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
# A second run finds everything installed and does nothing (one dpkg-query
# for the whole list, so a second demo start is not held up here).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
# dpkg-query fails when a package is unknown; what it prints still counts.
declare -A installed=()
while IFS=$'\t' read -r name status; do
  if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package}\t${Status}\n' "${wanted[@]}" 2>/dev/null || true)
missing=()
for p in "${wanted[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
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
