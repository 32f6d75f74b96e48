#!/usr/bin/env bash
# The install step of the README's commands, on stand-ins for apt and node:
#   programs      every program the scripts and the tests call comes with a
#                 package of scripts/packages.txt (or what those depend on),
#                 or is part of every Debian 12 (Essential, Priority required)
#   demo_no_fetch scripts/install-deps.sh (the demo's and the package's
#                 install step) with all packages present asks apt nothing,
#                 and does not fetch the browser test's Node.js 18
#   fetch_once    a Node.js 18 fetch that failed is not tried again on the
#                 next run that day, and says so in one line without apt's
#                 errors; a stamp of another day or none is tried again
#   install_deps_test.sh SOURCE_DIR CASE
set -euo pipefail
src=$1 case=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Stand-ins on PATH: a node that is not 18, an apt that cannot reach its
# mirrors (each call counted), a dpkg-query that finds every package.
stand_ins() {
  mkdir -p "$work/bin"
  cat >"$work/bin/node" <<'SH'
#!/bin/sh
echo 20
SH
  for tool in apt-get apt-cache; do
    cat >"$work/bin/$tool" <<SH
#!/bin/sh
echo "$tool \$*" >>"$work/apt-calls"
echo "E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease" >&2
exit 100
SH
  done
  cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
for p; do case "$p" in -*) ;; *) printf '%s\tinstall ok installed\n' "$p" ;; esac; done
SH
  chmod +x "$work/bin/"*
  export PATH="$work/bin:$PATH"
}
# A copy of the scripts, so the fetch's .cache is the test's own.
tree() {
  mkdir -p "$work/tree/scripts" "$work/tree/testing/browser"
  cp "$src/scripts/install-deps.sh" "$src/scripts/packages.txt" "$work/tree/scripts/"
  cp "$src/testing/browser/debian-node18" "$work/tree/testing/browser/"
}
apt_calls() { if [ -f "$work/apt-calls" ]; then wc -l <"$work/apt-calls"; else echo 0; fi; }

case "$case" in
programs)
  # Programs the scripts and tests run, beside the compiler and the build:
  # cpack's dependency scan (file, dpkg-shlibdeps and its objdump), the
  # package test (dpkg-deb, readelf, ldd, unshare, fc-match, xdg-mime), the
  # installed-tree test (desktop-file-validate, appstreamcli, xprop,
  # xdotool), the icon and entry triggers, the rig (Kamailio, sipp,
  # PulseAudio, D-Bus, Xvfb, openssl, ip), the peers and the checks.
  programs=(file dpkg-shlibdeps objdump readelf dpkg-deb ldd unshare fc-match
    xdg-mime desktop-file-validate update-desktop-database appstreamcli xprop
    xdotool gtk-update-icon-cache kamailio sipp pulseaudio pactl dbus-daemon
    dbus-launch Xvfb xauth openssl ip baresip linphonec chromium node python3
    clang-format clang++-14 cmake cpack ninja ccache g++ ld.lld pkg-config git)
  mapfile -t listed < <(grep -vE '^\s*(#|$)' "$src/scripts/packages.txt")
  listed+=(nodejs)
  # What the listed packages bring: their Depends and Pre-Depends, followed
  # through what is installed (a virtual name counts for its providers).
  declare -A brought=()
  while read -r name; do brought[$name]=1; done < <(
    dpkg-query -W -f='${Package}\t${Depends}, ${Pre-Depends}\t${Provides}\n' |
      python3 -c '
import re, sys
depends, providers = {}, {}
for line in sys.stdin:
    name, deps, provides = (line.rstrip("\n").split("\t") + ["", ""])[:3]
    # each alternative of "a (>= 1) | b:any, c" counts
    depends[name] = re.findall(r"[a-z0-9][a-z0-9+.-]+", re.sub(r"\([^)]*\)|:[a-z0-9]+", "", deps))
    for virtual in re.findall(r"[a-z0-9][a-z0-9+.-]+", re.sub(r"\([^)]*\)", "", provides)):
        providers.setdefault(virtual, []).append(name)
brought, queue = set(), sys.argv[1:]
while queue:
    p = queue.pop()
    if p in brought:
        continue
    brought.add(p)
    queue += depends.get(p, []) + providers.get(p, [])
print("\n".join(sorted(brought)))' "${listed[@]}")
  # Each program's package, by its file or the link to it (one dpkg-query).
  declare -A path=() owner=()
  for prog in "${programs[@]}"; do
    link=$(command -v "$prog") || fail "$prog is not installed"
    path[$prog]="$link $(readlink -f "$link")"
  done
  # shellcheck disable=SC2068
  while IFS= read -r line; do
    [[ "$line" == *": /"* ]] || continue
    owner[${line#*: }]=$(sed -E 's/[:,].*//' <<<"${line%%: /*}")
  done < <(dpkg-query -S ${path[@]} 2>/dev/null || true)
  declare -A base=()
  while IFS=$'\t' read -r name essential priority; do
    [ "$essential" = yes ] || [ "$priority" = required ] && base[$name]=1
  done < <(dpkg-query -W -f='${Package}\t${Essential}\t${Priority}\n')
  missing=()
  for prog in "${programs[@]}"; do
    read -r link real <<<"${path[$prog]}"
    package=${owner[$real]:-${owner[$link]:-}}
    # A program of no package (an image's own node) is the machine's.
    [ -n "$package" ] || continue
    [ -n "${brought[$package]:-}" ] || [ -n "${base[$package]:-}" ] || missing+=("$prog ($package)")
  done
  [ ${#missing[@]} -eq 0 ] || fail "no package of scripts/packages.txt brings: ${missing[*]}"
  echo "all ${#programs[@]} programs come with the listed packages"
  ;;
demo_no_fetch)
  stand_ins
  tree
  out=$(bash "$work/tree/scripts/install-deps.sh" 2>&1)
  echo "$out"
  [ "$(apt_calls)" = 0 ] || fail "apt was called: $(cat "$work/apt-calls")"
  [ ! -e "$work/tree/.cache" ] || fail "install-deps.sh touched .cache"
  grep -q "packages present" <<<"$out" || fail "no 'packages present' line"
  ;;
fetch_once)
  stand_ins
  tree
  fetch="$work/tree/testing/browser/debian-node18"
  if out=$("$fetch" --fetch 2>&1); then fail "the fetch succeeded with no mirror"; fi
  echo "first: $out"
  first=$(apt_calls)
  [ "$first" -gt 0 ] || fail "the first fetch asked apt nothing"
  [ "$(wc -l <<<"$out")" = 1 ] || fail "more than one line: $out"
  ! grep -q "^E:" <<<"$out" || fail "apt's errors shown: $out"
  grep -q "Failed to fetch" "$work/tree/.cache/debian-node18.log" || fail "apt's errors not in the log"
  if out=$("$fetch" --fetch 2>&1); then fail "the second fetch succeeded"; fi
  echo "second: $out"
  [ "$(apt_calls)" = "$first" ] || fail "the second run asked apt again"
  [ "$(wc -l <<<"$out")" = 1 ] || fail "more than one line: $out"
  # yesterday's failure, or none, is tried again
  echo 2000-01-01 >"$work/tree/.cache/debian-node18.failed"
  "$fetch" --fetch >/dev/null 2>&1 || true
  [ "$(apt_calls)" -gt "$first" ] || fail "an old failure stopped the fetch"
  second=$(apt_calls)
  rm "$work/tree/.cache/debian-node18.failed"
  "$fetch" --fetch >/dev/null 2>&1 || true
  [ "$(apt_calls)" -gt "$second" ] || fail "a removed stamp stopped the fetch"
  ;;
*) fail "unknown case $case" ;;
esac
echo "PASS: $case"
