#!/usr/bin/env bash
# Sets up the machine, then builds and runs the whole test suite twice:
# a g++ build and a clang build with AddressSanitizer and UndefinedBehaviorSanitizer;
# then the threaded suites (tests labelled "threaded") once more under
# ThreadSanitizer.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh

jobs="$(nproc)"
status=0
for preset in dev asan tsan; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: tests"
    ctest --preset "$preset" -j "$jobs" || status=1
done
exit "$status"
