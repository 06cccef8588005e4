#!/usr/bin/env bash
# Installs the Debian packages that building and testing Quorvel need; does
# nothing when they are all there.
#
# Some of them (munge, slurmd, slurmctld) are services: the tests start their
# own daemons with their own configuration, so the machine's are neither
# started nor left enabled. While apt runs, a policy-rc.d that refuses every
# start (unless the machine has one of its own, as container images do) keeps
# the maintainer scripts from starting them; what those scripts enable for the
# next boot (update-rc.d's start links, deb-systemd-helper's wants links) is
# disabled afterwards, the way an administrator would, so that later upgrades
# of the packages keep them disabled.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libmatio-dev zlib1g-dev
  qt6-base-dev libgl1-mesa-dev
  xvfb xauth x11-utils xdotool xclip
  python3 python3-numpy python3-scipy python3-mne python3-venv python3-pip python3-setuptools
  octave
  slurm-wlm munge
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# The services that start at boot, by name: systemd's wants links and the
# start links of the System V run levels.
enabled_services() {
  {
    find /etc/systemd/system -path '*.wants/*.service' -printf '%f\n' 2>/dev/null | sed 's/\.service$//'
    find /etc/rc[2-5S].d -name 'S[0-9][0-9]*' -printf '%f\n' 2>/dev/null | sed 's/^S[0-9][0-9]//'
  } | sort -u
}

policy=/usr/sbin/policy-rc.d
ours="# Written by Quorvel's scripts/setup.sh while apt runs: no service starts."
# Ours is removed however this ends; one that a killed run left is ours too.
if [ ! -e "$policy" ] || grep -qxF "$ours" "$policy"; then
  trap '$SUDO rm -f "$policy"' EXIT
  printf '#!/bin/sh\n%s\nexit 101\n' "$ours" | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
fi
enabled_before=$(enabled_services)
newly_enabled() {
  comm -13 <(echo "$enabled_before") <(enabled_services)
}

echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"

for service in $(newly_enabled); do
  echo "Disabling the service $service, which installing enabled"
  # update-rc.d also removes the systemd unit's wants links of the same name.
  if [ -e "/etc/init.d/$service" ]; then
    $SUDO update-rc.d "$service" disable >/dev/null
  else
    $SUDO systemctl --root=/ --quiet disable "$service.service"
  fi
done
still=$(newly_enabled)
[ -z "$still" ] || { echo "setup.sh: services still enabled: $still" >&2; exit 1; }
