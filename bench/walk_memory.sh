#!/usr/bin/env bash
# What a walk holds in memory as trees get deep and wide, in one run, on
# fresh trees: the peak memory a run adds to the program idle, for a small
# tree, a chain of DEPTH folders (listed, then purged) and one folder of WIDTH
# files (listed), with the ratio to the small tree.
#
#   bench/walk_memory.sh [BUILD_DIR]
#
# BUILD_DIR holds bin/report_run (default: build beside bench/). Environment:
# WORK_DIR (default /dev/shm), DEPTH (default 10000), WIDTH (default 1000000).
# Goal: memory flat with depth and width: the deep walks within 8 MiB of the
# small tree's; the wide folder costs its one listing and nothing beside (at
# most 400 bytes an entry: the entry, its name in two forms, the list's
# growth while it is read).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
report=$build/bin/report_run
[[ -x $report ]] || { echo "no $report: build the report_run target" >&2; exit 2; }
WORK_DIR=${WORK_DIR:-/dev/shm}
DEPTH=${DEPTH:-10000}
WIDTH=${WIDTH:-1000000}

source "$here/bench_lib.sh"
work=$(mktemp -d "$WORK_DIR/veldrane-walkmem.XXXXXX")
work_dirs+=("$work")

python3 - "$work" "$DEPTH" "$WIDTH" <<'PY'
import os, sys
root, depth, width = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(os.path.join(root, "small", "a"))
open(os.path.join(root, "small", "a", "f"), "wb").write(b"x")
# A chain deeper than any path can name: made through handles.
os.makedirs(os.path.join(root, "deep"))
fd = os.open(os.path.join(root, "deep"), os.O_RDONLY | os.O_DIRECTORY)
for _ in range(depth):
    os.mkdir("d", dir_fd=fd)
    nxt = os.open("d", os.O_RDONLY | os.O_DIRECTORY, dir_fd=fd)
    os.close(fd)
    fd = nxt
    os.close(os.open("f", os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=fd))
os.close(fd)
wide = os.path.join(root, "wide", "w")
os.makedirs(wide)
for i in range(width):
    os.close(os.open(os.path.join(wide, "f%07d" % i), os.O_WRONLY | os.O_CREAT, 0o644))
PY

echo "Machine: $(nproc) CPUs, $(uname -r); trees in $work ($(stat -f -c %T "$work"))"
run() { # label, report_run arguments...
    local label=$1
    shift
    timed "$report" "$@" >/dev/null
    local rss seconds
    rss=$(calc "$(field peak_kib) - $(field idle_kib)" 0)
    seconds=$(field seconds)
    printf '%s %s %s\n' "$label" "$rss" "$seconds"
}
read -r _ small_kib small_s < <(run small list "$work/small" --dots)
read -r _ deep_list_kib deep_list_s < <(run deep list "$work/deep" --dots)
read -r _ wide_kib wide_s < <(run wide list "$work/wide" --dots)
read -r _ deep_purge_kib deep_purge_s < <(run deep purge 0 1 "$work/deep")
printf '   %-44s %8s KiB above idle\n' "small tree, listed" "$small_kib"
printf '   %-44s %8s KiB above idle   ratio %s   (%s s)\n' "$DEPTH folders deep, listed" "$deep_list_kib" \
    "$(calc "$deep_list_kib / ($small_kib > 0 ? $small_kib : 1)" 2)" "$deep_list_s"
printf '   %-44s %8s KiB above idle   ratio %s   (%s s)\n' "$DEPTH folders deep, purged" "$deep_purge_kib" \
    "$(calc "$deep_purge_kib / ($small_kib > 0 ? $small_kib : 1)" 2)" "$deep_purge_s"
printf '   %-44s %8s KiB above idle   ratio %s   (%s s)\n' "$WIDTH files in one folder, listed" "$wide_kib" \
    "$(calc "$wide_kib / ($small_kib > 0 ? $small_kib : 1)" 2)" "$wide_s"
goal() { if (( $(calc "$1" 0) )); then echo "   goal met:    $2"; else echo "   goal MISSED: $2"; fi; }
goal "$deep_list_kib - $small_kib <= 8192 && $deep_purge_kib - $small_kib <= 8192" "deep walks within 8 MiB of the small tree"
goal "$wide_kib - $small_kib <= $WIDTH * 400 / 1024" "the wide listing within 400 bytes an entry of the small tree"
