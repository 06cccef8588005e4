#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvel need; does
# nothing when they are all there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libmatio-dev zlib1g-dev
  qt6-base-dev libgl1-mesa-dev
  xvfb xauth x11-utils xdotool xclip
  python3 python3-numpy python3-scipy python3-mne python3-venv python3-pip python3-setuptools
  octave
  time bash-completion
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
