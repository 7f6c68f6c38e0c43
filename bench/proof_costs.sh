#!/usr/bin/env bash
# What the proof of a purge costs, each pair measured in one run on fresh
# files:
#   read-back verification: one big file, purge type 0, 1 pass, deleted,
#     without and with --verify, on the disk and on /dev/shm
#     (goal: with it at most 1.5 times as long);
#   name hiding: many files of 50 to 128 KiB, purge type 0, 1 pass,
#     deleted, with --no-name-hiding and without it
#     (goal: files/s with it at least 0.9 of the rate without it).
#
#   bench/proof_costs.sh [BUILD_DIR]
#
# BUILD_DIR holds bin/purge_files (default: build/ beside bench/).
# Environment: DISK_DIR (default /var/tmp), SHM_DIR (default /dev/shm),
# REPEAT (runs per case, in turns; median shown; default 3), BIG_MB (default
# 1024), SMALL_FILES (default 1000).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
purge=$build/bin/purge_files
[[ -x $purge ]] || { echo "no $purge: build the purge_files target first" >&2; exit 2; }

DISK_DIR=${DISK_DIR:-/var/tmp}
SHM_DIR=${SHM_DIR:-/dev/shm}
REPEAT=${REPEAT:-3}
BIG_MB=${BIG_MB:-1024}
SMALL_FILES=${SMALL_FILES:-1000}

source "$here/bench_lib.sh"

make_small_sizes

echo "Machine: $(nproc) CPUs, $(uname -r); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Engine: $purge"
echo

for place in "$DISK_DIR" "$SHM_DIR"; do
    dir=$(mktemp -d "$place/veldrane-proof.XXXXXX")
    work_dirs+=("$dir")
    off=() on=()
    # In turns, so a drift of the machine falls on both.
    for ((r = 0; r < REPEAT; r++)); do
        for mode in off on; do
            f=$dir/big.bin
            head -c $((BIG_MB << 20)) /dev/urandom >"$f"; sync
            flags=(); [[ $mode == on ]] && flags=(--verify)
            t=$(timed "$purge" "${flags[@]}" 0 1 "$f")
            [[ $mode == on ]] && on+=("$t") || off+=("$t")
        done
    done
    t_off=$(echo "${off[@]}" | median); t_on=$(echo "${on[@]}" | median)
    echo "Read-back, ${BIG_MB} MiB, type 0, 1 pass, on $place ($(df -T "$dir" | awk 'NR==2 {print $2}')):"
    echo "   without verification  ${t_off} s"
    echo "   with verification     ${t_on} s   ratio $(calc "$t_on / $t_off" 2) (goal <= 1.5)"
    rm -rf "$dir"
done
echo

dir=$(mktemp -d "$DISK_DIR/veldrane-proof.XXXXXX")
work_dirs+=("$dir")
template=$dir/template
head -c $((128 * 1024)) /dev/urandom >"$template"
write_small() {
    local d=$1 i=0
    rm -rf "$d"; mkdir -p "$d"
    for s in "${small_sizes[@]}"; do head -c "$s" "$template" >"$d/file-with-a-name-of-some-length-$i.dat"; i=$((i + 1)); done
    sync
}
plain=() hidden=()
for ((r = 0; r < REPEAT; r++)); do
    for mode in plain hidden; do
        write_small "$dir/small"
        flags=(); [[ $mode == plain ]] && flags=(--no-name-hiding)
        timed "$purge" "${flags[@]}" 0 1 "$dir/small" >/dev/null
        rate=$(field files_per_s)
        [[ $mode == plain ]] && plain+=("$rate") || hidden+=("$rate")
    done
done
r_plain=$(echo "${plain[@]}" | median); r_hidden=$(echo "${hidden[@]}" | median)
echo "Name hiding, $SMALL_FILES files of 50 to 128 KiB, type 0, 1 pass, on $DISK_DIR ($(df -T "$dir" | awk 'NR==2 {print $2}')):"
echo "   without hiding  ${r_plain} files/s"
echo "   with hiding     ${r_hidden} files/s   ratio $(calc "$r_hidden / $r_plain" 2) (goal >= 0.90)"
