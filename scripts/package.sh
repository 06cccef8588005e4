#!/usr/bin/env bash
# Builds the Debian package: scripts/package.sh [BUILD_DIR] (default build-deb)
# leaves BUILD_DIR/quorvel_VERSION_amd64.deb and prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-deb}"
# Everything but the package's path goes to standard error, so that callers
# may take the path from standard output.
bash scripts/setup.sh >&2
bash scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQUORVEL_BUILD_TESTS=OFF >&2
(cd "$dir" && cpack -G DEB >&2)
ls "$dir"/quorvel_*_*.deb
