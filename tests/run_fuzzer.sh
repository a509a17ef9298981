#!/bin/sh
# run_fuzzer.sh BINARY SECONDS WORK_CORPUS [SEED_CORPUS]
# Runs a libFuzzer target for a bounded time; new inputs go to WORK_CORPUS,
# the seed corpus (when it exists) is only read.
set -eu
binary=$1 seconds=$2 work=$3 seeds=${4:-}
mkdir -p "$work"
if [ -n "$seeds" ] && [ -d "$seeds" ]; then
    exec "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$work" "$seeds"
fi
exec "$binary" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 "$work"
