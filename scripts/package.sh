#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [BUILD_DIR] (default build-deb)
# leaves BUILD_DIR/quorvel_VERSION_amd64.deb and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-deb}"
bash scripts/setup.sh
bash scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUORVEL_BUILD_TESTS=OFF
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/quorvel_*_*.deb
