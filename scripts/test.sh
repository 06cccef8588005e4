#!/usr/bin/env bash
# Sets up a fresh machine, builds Quorvel and runs every test: once in the
# normal build, once more with AddressSanitizer and UndefinedBehaviorSanitizer,
# and every fuzz target over its seeds and kept reproducers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

bash scripts/build.sh build
ctest --test-dir build --output-on-failure --timeout 600

# The Debian package: built, installed with apt-get, used, purged.
deb=$(bash scripts/package.sh build-deb)
bash tests/package/deb_test.sh "$deb" build/fiffgen

# Any sanitizer report fails the run: the tests are built to stop at the first.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
bash scripts/build.sh build-asan -DQUORVEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir build-asan --output-on-failure --timeout 900

# Every fuzz target over its seed inputs and the kept reproducers.
bash scripts/fuzz.sh --regress
