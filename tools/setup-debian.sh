#!/usr/bin/env bash
# Installs what building and testing Veldrane needs on Debian 12, if missing.
# g++ brings the sanitizer runtimes; util-linux (setpriv, unshare, mountpoint),
# mount and passwd (useradd) serve the test run as an ordinary user; xvfb,
# x11-utils and openbox the check that windows stay in front of their owner;
# libglib2.0-bin (gio) fills the desktop's trash as a file manager does;
# dpkg-dev and file make the Debian package (dpkg-shlibdeps), appstream checks
# its metainfo; the mkfs tools and fusefat serve the forensic test on
# file-system images; strace shows the setup save flushing before its rename;
# desktop-file-utils checks the desktop entry and the file managers' actions.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
          libgtest-dev libgmock-dev googletest fonts-dejavu-core xvfb xauth x11-utils openbox
          util-linux mount passwd libglib2.0-bin dpkg-dev file appstream
          e2fsprogs xfsprogs btrfs-progs dosfstools fusefat strace desktop-file-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
