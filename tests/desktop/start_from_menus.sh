#!/usr/bin/env bash
# Run by stacking.sh under Xvfb with a window manager (as its probe, mode
# "menus"): starts the program as the desktop entry and each file manager's
# "Purge with Veldrane..." would, from their Exec lines with a file and a
# folder, and checks that its window shows and no refusal does; a missing
# path must be refused. Saves a screenshot of each in OUTPUT_FOLDER.
#   start_from_menus.sh menus OUTPUT_FOLDER
# Environment: VELDRANE_DATA (the data folder), VELDRANE_PROGRAM (the
# program), VELDRANE_PROBE (the stacking probe, which takes the screenshots).
set -uo pipefail
out=${2:?usage: start_from_menus.sh menus OUTPUT_FOLDER}
data=${VELDRANE_DATA:?} program=${VELDRANE_PROGRAM:?} probe=${VELDRANE_PROBE:?}
work=$(mktemp -d)
# An ordinary user's run cannot write into root's build: its pictures go
# with the scratch folder.
mkdir -p "$out" 2>/dev/null && [[ -w $out ]] || { out=$work/shots; mkdir -p "$out"; }
echo "screenshots in $out"
pid=""
stop_program() {
  [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  pid=""
}
trap 'stop_program; rm -rf -- "$work"' EXIT
# A home of its own: no setup, no settings, no runtime folder of the caller's.
mkdir -p "$work/home" "$work/runtime" "$work/chosen/photos"
chmod 700 "$work/runtime"
printf 'secret' >"$work/chosen/notes.txt"
printf 'x' >"$work/chosen/photos/a.jpg"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime
failed=0

# Read whole before it is searched: grep -q ending early would fail the pipe.
windows() { local w; w=$(xwininfo -root -tree 2>/dev/null); printf '%s\n' "$w"; }
has_window() { [[ $(windows) == *"\"$1\""* ]]; }
wait_for_window() { # title; true once a window of that title is mapped
  for _ in $(seq 300); do
    has_window "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Starts the Exec line of file (the key in the group given) with the paths.
start() { # name, file, paths...
  local name=$1 file=$2 line
  shift 2
  line=$(grep -m1 '^Exec=' "$file") || { echo "$name: no Exec line"; failed=1; return 1; }
  line=${line#Exec=}
  local -a argv=()
  for word in $line; do
    case $word in
      veldrane) argv+=("$program") ;;
      %F) argv+=("$@") ;;
      *) argv+=("$word") ;;
    esac
  done
  echo "$name: ${argv[*]}"
  "${argv[@]}" >"$work/$name.log" 2>&1 &
  pid=$!
}

shot() { "$probe" screenshot "$out/$1.png" >/dev/null 2>&1 || echo "$1: no screenshot"; }

case_ok() { # name, file, paths...
  local name=$1
  start "$@" || return
  if ! wait_for_window "Veldrane: destroy files beyond recovery"; then
    echo "$name: the main window did not show"; cat "$work/$name.log"; failed=1
  else
    sleep 1
    if has_window "Purge with Veldrane"; then echo "$name: a refusal showed"; failed=1; fi
    shot "$name"
    echo "$name: ok"
  fi
  stop_program
}

case_ok desktop-entry "$data/veldrane.desktop" "$work/chosen/notes.txt"
case_ok dolphin "$data/filemanagers/dolphin-veldrane-purge.desktop" "$work/chosen/notes.txt" "$work/chosen/photos"
case_ok caja "$data/filemanagers/caja-veldrane-purge.desktop" "$work/chosen/photos"
case_ok nemo "$data/filemanagers/veldrane-purge.nemo_action" "$work/chosen/notes.txt" "$work/chosen/photos"

# A path that is gone: the one message names it.
start missing "$data/veldrane.desktop" "$work/chosen/gone.txt"
began=$SECONDS
if wait_for_window "Purge with Veldrane"; then
  echo "missing: the refusal showed after $((SECONDS - began)) s"
  sleep 0.5
  shot missing
  echo "missing: refused"
else
  echo "missing: no refusal showed"; cat "$work/missing.log"; windows | grep -i veldrane; failed=1
fi
stop_program

# Nothing chosen was touched.
[[ $(cat "$work/chosen/notes.txt") == secret ]] || { echo "notes.txt changed"; failed=1; }
((failed == 0)) && echo "menus ok" || echo "menus FAILED"
exit $failed
