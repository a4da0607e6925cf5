#!/usr/bin/env bash
# Runs one fuzz target for a bounded time on a copy of its seed corpus (the
# copy grows with what the run finds; the committed seeds never change), then
# replays every seed many times in a row, which the target's growth check
# turns into a test that repeated runs of one input grow neither the heap nor
# the resident memory (without AddressSanitizer's quarantine, which holds
# freed memory back).
# Usage: run_fuzzer.sh FUZZER SEED_FOLDER WORK_FOLDER SECONDS REPEATS_PER_SEED [DICTIONARY]
set -euo pipefail

fuzzer="$1"
seeds="$2"
work="$3"
seconds="$4"
repeats_per_seed="$5"
dictionary="${6:-}"
name="$(basename "$fuzzer")"

rm -rf "$work"
mkdir -p "$work/corpus" "$work/findings"
cp "$seeds"/* "$work/corpus/"

options=(-max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$work/findings/")
if [ -n "$dictionary" ]; then
    options+=(-dict="$dictionary")
fi

echo "fuzz: $name for $seconds s from $(find "$seeds" -type f | wc -l) seeds"
status=0
"$fuzzer" "${options[@]}" "$work/corpus" > "$work/fuzz.log" 2>&1 || status=$?
grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|Done )|^fuzz:" "$work/fuzz.log" || true
if [ "$status" -ne 0 ]; then
    tail -n 80 "$work/fuzz.log" >&2
    echo "fuzz: $name failed (exit $status); the input is in $work/findings" >&2
    exit 1
fi

echo "fuzz: replaying each seed $repeats_per_seed times"
status=0
ASAN_OPTIONS="${ASAN_OPTIONS:-}:quarantine_size_mb=0" "$fuzzer" -runs="$repeats_per_seed" -rss_limit_mb=2048 -timeout=10 -artifact_prefix="$work/findings/" "$seeds"/* > "$work/repeat.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
    tail -n 80 "$work/repeat.log" >&2
    echo "fuzz: repeated runs of a seed failed (exit $status)" >&2
    exit 1
fi
