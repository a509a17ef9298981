#!/usr/bin/env bash
# Sets up the machine, builds the programs optimised, and runs the demo.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/setup.sh

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

echo "== toolbox self-check"
build/release/tools/vemo-selfcheck

for demo in scripts/demo-*.sh; do
    [[ -e "$demo" ]] || continue
    echo "== $(basename "$demo" .sh)"
    bash "$demo" build/release
done
