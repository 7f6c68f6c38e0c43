#!/usr/bin/env bash
# The desktop entry and the file managers' "Purge with Veldrane..." actions
# pass desktop-file-validate. The actions are desktop files of each file
# manager's own kind, so the validator's words about that kind (a type it
# does not know, keys without "X-") are expected; any other error fails.
# Skips with 77 without desktop-file-validate.
#   validate_desktop_files.sh DATA_FOLDER
set -uo pipefail
data=${1:?usage: validate_desktop_files.sh DATA_FOLDER}
command -v desktop-file-validate >/dev/null ||
  { echo "SKIP: needs desktop-file-validate (tools/setup-debian.sh installs desktop-file-utils)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
failed=0

check() { # file, expected-error pattern (may be empty)
  local file=$1 expected=$2 out unexpected
  out=$(desktop-file-validate "$file" 2>&1)
  printf '%s: %s\n' "$(basename "$file")" "${out:-valid}"
  unexpected=$(grep ' error: ' <<<"$out" | { if [[ -n $expected ]]; then grep -Ev "$expected"; else cat; fi })
  if [[ -n $unexpected ]]; then
    echo "unexpected: $unexpected"
    failed=1
  fi
}

check "$data/veldrane.desktop" ""
grep -qx 'Exec=veldrane %F' "$data/veldrane.desktop" || { echo "the desktop entry does not take files"; failed=1; }
grep -qx 'MimeType=application/octet-stream;inode/directory;' "$data/veldrane.desktop" ||
  { echo "the desktop entry is not offered for all files and folders"; failed=1; }
# Dolphin: a service menu is of type Service, which may carry MimeType and Actions.
check "$data/filemanagers/dolphin-veldrane-purge.desktop" \
  'key "(MimeType|Actions)" is present in group "Desktop Entry", but the type is "Service"'
# Caja: file-manager actions are of type Action, with their profiles.
check "$data/filemanagers/caja-veldrane-purge.desktop" \
  'value "Action" for key "Type"|file contains key "(Tooltip|Profiles)" in group "Desktop Entry"'
# Nemo: one group of its own; checked as a desktop entry, its own keys aside.
{ echo '[Desktop Entry]'; echo 'Type=Application'; sed '1{/^\[Nemo Action\]$/d}' "$data/filemanagers/veldrane-purge.nemo_action"; } \
  >"$work/nemo.desktop"
check "$work/nemo.desktop" 'file contains key "(Selection|Extensions|Quote|Icon-Name|Dependencies)" in group'

# Each action says the same and starts the program with the chosen paths.
for f in "$data"/filemanagers/*; do
  grep -q '^Name=Purge with Veldrane\.\.\.$' "$f" || { echo "$(basename "$f"): no \"Purge with Veldrane...\""; failed=1; }
  grep -q '^Exec=veldrane -- %F$' "$f" || { echo "$(basename "$f"): does not start veldrane with the paths"; failed=1; }
done
exit $failed
