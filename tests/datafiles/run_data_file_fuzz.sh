#!/bin/sh
# A short run of the data-file reader's fuzzer, seeded with files the writer produced.
# Skipped (77) without a fuzz build; fails when the fuzzer finds a crash, an overrun or a
# hang. Usage: run_data_file_fuzz.sh SEED_WRITER ARTIFACT_FOLDER [SECONDS]
seed_writer="$1"
artifacts="$2"
seconds="${3:-30}"
fuzzer="${QUORVEL_FUZZ_BUILD:-}/fuzz/read_data_file_fuzz"
if [ -z "${QUORVEL_FUZZ_BUILD:-}" ] || [ ! -x "$fuzzer" ]; then
  echo "No fuzz build (QUORVEL_FUZZ_BUILD): skipped."
  exit 77
fi
work="$(mktemp -d)" || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus" "$artifacts" || exit 1
"$seed_writer" "$work/seeds" || { echo "The seed writer failed."; exit 1; }
"$fuzzer" -max_total_time="$seconds" \
  -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work/corpus" "$work/seeds"
