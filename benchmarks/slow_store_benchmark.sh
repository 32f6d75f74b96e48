#!/usr/bin/env bash
# Runs store_benchmark on a slow disk (as root): an ext4 file system on a
# loop device whose writes the blkio controller (cgroup v1) throttles to
# SLOW_STORE_IOPS (default 20) write operations a second, as a busy or
# network-backed disk would. Everything it makes is removed afterwards.
#   benchmarks/slow_store_benchmark.sh [build-dir=build] [rounds=20]
set -euo pipefail
build="${1:-build}"
rounds="${2:-20}"
iops="${SLOW_STORE_IOPS:-20}"
binary="$build/benchmarks/store_benchmark"
[ -x "$binary" ] || { echo "build it first: cmake --build $build --target store_benchmark" >&2; exit 2; }
blkio=/sys/fs/cgroup/blkio
[ -d "$blkio" ] || { echo "no cgroup v1 blkio controller here" >&2; exit 2; }

work=$(mktemp -d)
image="$work/disk.img"
mountpoint="$work/disk"
group="$blkio/softdesk-slow-store-$$"
loop=""
cleanup() {
  [ -d "$group" ] && rmdir "$group" 2>/dev/null || true
  mountpoint -q "$mountpoint" 2>/dev/null && umount "$mountpoint"
  [ -n "$loop" ] && losetup -d "$loop"
  rm -rf "$work"
}
trap cleanup EXIT

truncate -s 64M "$image"
loop=$(losetup -f --show "$image")
mkfs.ext4 -q "$loop"
mkdir -p "$mountpoint"
mount "$loop" "$mountpoint"
mkdir "$group"
echo "$(printf '%d:%d' 0x"$(stat -c %t "$loop")" 0x"$(stat -c %T "$loop")") $iops" \
  > "$group/blkio.throttle.write_iops_device"
echo "store_benchmark on $loop (ext4), writes throttled to $iops a second"
# The benchmark's own writes count against the limit: it runs in the group.
sh -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' sh "$group" "$binary" "$mountpoint/store" "$rounds"
