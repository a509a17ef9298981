#!/usr/bin/env bash
# Runs pagelens on a sample PDF made for the occasion: a page with a text
# layer, then a scanned page. Called by scripts/demo.sh with the build folder.
set -euo pipefail
build="${1:-build/release}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/pagelens/samples/pagelens-echantillons" demo "$work"
echo "-- pagelens demo.pdf"
"$build/pagelens/pagelens" "$work/demo.pdf"
echo "-- pagelens demo.pdf --json"
"$build/pagelens/pagelens" "$work/demo.pdf" --json
