#!/usr/bin/env bash
# Output claims in one folder: the time of claiming N outputs (image0001.bmp,
# image0002.bmp, ...) from one input, each output made just after its claim
# as the images command makes its slices. Only the claims are timed. A cost
# per output that stays flat from 1,000 to 4,000 outputs means the claims
# take linear time.
#
#   bench/claims.sh [COUNTS]        (default "1000 2000 4000"; builds a Release build in build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
counts=${1:-"1000 2000 4000"}

bash scripts/setup.sh >/dev/null
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_WITH_GUI=OFF >/dev/null
cmake --build build-bench --target quorvel_platform >/dev/null

scratch=$PWD/build-bench/claims-scratch
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/claims.cpp" <<'CPP'
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/output_file.h"

int main(int argc, char** argv) {
  const std::string folder = argv[1];
  const int count = std::atoi(argv[2]);
  const std::string input = folder + "/t1.fif";
  std::ofstream(input) << "input";
  quorvel::TOutputClaims claims;
  std::chrono::steady_clock::duration claiming{};
  for (int i = 1; i <= count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/image%04d.bmp", i);
    const std::string output = folder + name;
    const auto start = std::chrono::steady_clock::now();
    claims.Claim(output, input);
    claiming += std::chrono::steady_clock::now() - start;
    std::ofstream(output) << "image";
  }
  const double seconds = std::chrono::duration<double>(claiming).count();
  std::printf("%5d outputs claimed in %8.4f s  (%6.2f us per output)\n", count, seconds, seconds * 1e6 / count);
}
CPP
g++ -std=c++20 -O2 -Isrc "$scratch/claims.cpp" build-bench/libquorvel_platform.a -o "$scratch/claims"

for count in $counts; do
  rm -rf "$scratch/out"
  mkdir "$scratch/out"
  "$scratch/claims" "$scratch/out" "$count"
done
