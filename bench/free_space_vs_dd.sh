#!/usr/bin/env bash
# "Wipe free space" against dd filling the same file system, in one run: on
# a 1 GiB ext4 image on the disk and on a tmpfs of 1 GiB under /dev/shm.
#
#   bench/free_space_vs_dd.sh [BUILD_DIR]
#
# BUILD_DIR holds bin/wipe_free_space (default: build beside bench/). Needs
# root (a loop mount and a tmpfs mount). Environment: DISK_DIR (default
# /var/tmp), SHM_DIR (default /dev/shm), REPEAT (runs per case, median shown;
# default 3), SIZE_MB (default 1024).
#
# Each case, REPEAT times on the same empty file system, alternately:
#   dd if=/dev/zero of=fill bs=1M conv=fdatasync until the file system is
#     full, then rm and sync: its MB/s is the bytes it wrote over its time;
#   the wipe, purge type 0 and 1 pass (random bytes, then zeros: each byte
#     of the free space written twice), every dummy file removed: its MB/s is
#     the bytes it wrote over its time, the removal included.
# Goals: the wipe's MB/s >= 0.9 of dd's; peak memory within 20 MB of the
# program idle; the longest wait between two event passes printed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
wipe=$build/bin/wipe_free_space
[[ -x $wipe ]] || { echo "no $wipe: build the wipe_free_space target first" >&2; exit 2; }
[[ $(id -u) -eq 0 ]] || { echo "needs root: a loop mount and a tmpfs mount" >&2; exit 2; }

DISK_DIR=${DISK_DIR:-/var/tmp}
SHM_DIR=${SHM_DIR:-/dev/shm}
REPEAT=${REPEAT:-3}
SIZE_MB=${SIZE_MB:-1024}

source "$here/bench_lib.sh"

mounts=()
unmount_all() { for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done; cleanup; }
trap unmount_all EXIT

# One case: FOLDER is the root of an empty file system.
run_case() { # NAME FOLDER
    local name=$1 dir=$2 r dd_rates=() wipe_rates=() gaps=() over=() t bytes
    for ((r = 0; r < REPEAT; r++)); do
        sync
        t=$( { timed_fill "$dir"; } )
        bytes=$(cat "$last_out.bytes")
        dd_rates+=("$(calc "$bytes / 1048576 / $t" 2)")
        sync
        timed "$wipe" 0 1 "$dir" >/dev/null
        wipe_rates+=("$(field mbps)")
        gaps+=("$(field gap_ms)")
        over+=("$(calc "($(field rss_kib) - $(field idle_kib)) / 1024" 2)")
    done
    local dd wp gap mem
    dd=$(echo "${dd_rates[@]}" | median)
    wp=$(echo "${wipe_rates[@]}" | median)
    gap=$(echo "${gaps[@]}" | maximum)
    mem=$(echo "${over[@]}" | maximum)
    echo "== $name ($(df -h --output=size "$dir" | tail -1 | tr -d ' ') file system, median of $REPEAT)"
    echo "   dd fill until full:        $dd MB/s"
    echo "   wipe (type 0, 1 pass):     $wp MB/s  (ratio $(calc "$wp / $dd" 2) of dd)"
    echo "   longest event gap:         $gap ms"
    echo "   memory over idle (peak):   $mem MB"
    goal "$name: wipe >= 0.9 of dd ($(calc "$wp / $dd" 2))" "$wp >= 0.9 * $dd"
    goal "$name: peak memory within 20 MB of idle ($mem MB)" "$mem <= 20"
}

# dd until the file system is full (its "No space left" is the end, not a
# failure), then the file removed; prints the seconds, the bytes in $last_out.bytes.
timed_fill() { # DIR
    local dir=$1 t0 t1
    t0=$(now)
    dd if=/dev/zero of="$dir/fill" bs=1M conv=fdatasync >"$last_out" 2>&1 || true
    stat -c %s "$dir/fill" >"$last_out.bytes"
    rm -f "$dir/fill"
    sync
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}

# ext4 on the disk.
img_dir=$(mktemp -d "$DISK_DIR/veldrane-wipe-bench-XXXXXX")
work_dirs+=("$img_dir")
truncate -s "${SIZE_MB}M" "$img_dir/fs.img"
mkfs.ext4 -q -F -b 4096 "$img_dir/fs.img"
mkdir "$img_dir/mnt"
mount -o loop "$img_dir/fs.img" "$img_dir/mnt"
mounts+=("$img_dir/mnt")
run_case "ext4 image on $DISK_DIR" "$img_dir/mnt"

# tmpfs of the same size under /dev/shm.
shm_dir=$(mktemp -d "$SHM_DIR/veldrane-wipe-bench-XXXXXX")
work_dirs+=("$shm_dir")
mount -t tmpfs -o "size=${SIZE_MB}m" none "$shm_dir"
mounts=("$shm_dir" "${mounts[@]}")
run_case "tmpfs under $SHM_DIR" "$shm_dir"

exit $fail
