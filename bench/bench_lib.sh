# Helpers the benchmark scripts share: timing a command, medians, the
# RESULT fields of the drivers, arithmetic. Sourced, not run.

# Folders and files made by the run go when it ends.
work_dirs=()
cleanup() { for d in "${work_dirs[@]}"; do rm -rf "$d"; done; }
trap cleanup EXIT
last_out=$(mktemp)
work_dirs+=("$last_out")

now() { date +%s.%N; }
# Runs a command and prints its wall time in seconds; its output goes to $last_out.
timed() {
    local t0 t1
    t0=$(now)
    "$@" >"$last_out" 2>&1 || { echo "failed: $*" >&2; cat "$last_out" >&2; exit 1; }
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f", b - a }'
}
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { tr ' ' '\n' | grep -v '^$' | sort -g | tail -1; }
field() { sed -n "s/.*RESULT.* $1=\([0-9.]*\).*/\1/p" "$last_out"; }
calc() { awk "BEGIN { printf \"%.${2:-1}f\", $1 }"; }
# The sizes of $SMALL_FILES files of 50 to 128 KiB in small_sizes, the same
# in every run.
make_small_sizes() {
    small_sizes=()
    RANDOM=20240601
    local i
    for ((i = 0; i < SMALL_FILES; i++)); do
        small_sizes+=($(( (RANDOM * 32768 + RANDOM) % (78 * 1024 + 1) + 50 * 1024 )))
    done
}

# A tree of the small files (small_sizes) spread over FOLDERS folders d0, d1,
# ..., each file cut from $template.
write_small_tree() { # DIR FOLDERS
    local dir=$1 folders=$2 i=0 f s
    rm -rf "$dir"; mkdir -p "$dir"
    for ((f = 0; f < folders; f++)); do mkdir -p "$dir/d$f"; done
    for s in "${small_sizes[@]}"; do head -c "$s" "$template" >"$dir/d$((i % folders))/f$i"; i=$((i + 1)); done
    sync
}

# Says whether a goal (an awk condition) was met; any miss makes the run fail.
fail=0
goal() {
    if awk "BEGIN { exit !($2) }"; then echo "   goal met:    $1"; else echo "   GOAL MISSED: $1"; fail=1; fi
}
