#!/usr/bin/env bash
# Compares the folder purge ("Purge folders" once confirmed: the counting pass
# and the purge pass) with the engine alone, in one run, on fresh files, on the
# disk and on /dev/shm.
#
#   bench/folder_purge_vs_engine.sh [BUILD_DIR]
#
# BUILD_DIR holds bin/folder_purge and bin/purge_files (default: build beside
# bench/). Environment: DISK_DIR (default /var/tmp), SHM_DIR (default
# /dev/shm), REPEAT (runs per case, median shown; default 3).
#
# Case: 1000 files of 50 to 128 KiB in 20 subfolders, type 0, 1 pass, every
# subfolder selected (and removed once empty); against the engine-only driver
# purge_files on copies of the same files, each reached one folder below a
# drive's root as the walk reaches it (who goes first alternates). The report
# window, which the walk counts in and which is made once per run of the
# program, is made before the clock starts; folder_purge prints its time.
# Goal: folder purge files/s >= 0.95 of the engine alone.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
folders=$build/bin/folder_purge
engine=$build/bin/purge_files
for b in "$folders" "$engine"; do [[ -x $b ]] || { echo "no $b: build the folder_purge and purge_files targets" >&2; exit 2; }; done

DISK_DIR=${DISK_DIR:-/var/tmp}
SHM_DIR=${SHM_DIR:-/dev/shm}
REPEAT=${REPEAT:-3}
PURGE_FILES=1000
PURGE_FOLDERS=20

source "$here/bench_lib.sh"

SMALL_FILES=$PURGE_FILES
make_small_sizes
write_tree() { write_small_tree "$1" "$PURGE_FOLDERS"; }

echo "Machine: $(nproc) CPUs, $(uname -r); load before: $(cut -d' ' -f1-3 /proc/loadavg)"

for place in disk shm; do
    base=$DISK_DIR; [[ $place == shm ]] && base=$SHM_DIR
    work=$(mktemp -d "$base/veldrane-bench.XXXXXX")
    work_dirs+=("$work")
    template=$work/template
    head -c $((128 * 1024)) /dev/urandom >"$template"
    echo
    echo "== $place: $work ($(findmnt -n -o FSTYPE -T "$work" 2>/dev/null | head -1))"
    t_engine=(); t_folders=(); gaps=()
    for ((r = 0; r < REPEAT; r++)); do
        if ((r % 2)); then write_tree "$work/e"; t_engine+=($(timed "$engine" --below-root 0 1 "$work"/e/d*)); t_engine[-1]=$(field seconds); fi
        write_tree "$work/f"; timed "$folders" 0 1 "$work/f" >/dev/null
        t_folders+=($(field seconds)); gaps+=($(field gap_ms))
        if ((r % 2 == 0)); then write_tree "$work/e"; timed "$engine" --below-root 0 1 "$work"/e/d* >/dev/null; t_engine+=($(field seconds)); fi
    done
    rm -rf "$work/e" "$work/f"
    fps_engine=$(calc "$PURGE_FILES / $(echo "${t_engine[*]}" | median)")
    fps_folders=$(calc "$PURGE_FILES / $(echo "${t_folders[*]}" | median)")
    echo "-- $PURGE_FILES files of 50 to 128 KiB in $PURGE_FOLDERS subfolders, type 0, 1 pass (median of $REPEAT; seconds: engine ${t_engine[*]} | folder purge ${t_folders[*]})"
    printf "   %-40s %8s files/s\n" "engine alone (purge_files)" "$fps_engine"
    printf "   %-40s %8s files/s   ratio %s   (longest event gap %s ms)\n" \
        "folder purge, counting and purging" "$fps_folders" "$(calc "$fps_folders / $fps_engine" 2)" \
        "$(echo "${gaps[*]}" | maximum)"
    goal "folder purge files/s >= 0.95 of the engine alone" "$fps_folders >= 0.95 * $fps_engine"
done
echo
echo "Load after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit $fail
