#!/bin/sh
# A short run of one fuzz target of the clang fuzz build named by QUORVEL_FUZZ_BUILD,
# seeded with fuzz/seeds/TARGET when that folder exists and with the files SEED_WRITER
# writes when one is given ("-" is none). MAX_LEN, when given, is the
# longest input the fuzzer makes (libFuzzer's -max_len), for readers whose limits lie beyond
# its default. Skipped (77) without a fuzz build; fails when the fuzzer finds a crash, an
# overrun or a hang: an input that runs longer than QUORVEL_FUZZ_TIMEOUT seconds (10 unless
# set, for the targets whose largest inputs take longer).
# Usage: run_fuzz.sh TARGET ARTIFACT_FOLDER SECONDS [SEED_WRITER [MAX_LEN]]
target="$1"
artifacts="$2"
seconds="$3"
seed_writer="${4:-}"
max_len="${5:-}"
if [ -z "$target" ] || [ -z "$artifacts" ] || [ -z "$seconds" ]; then
  echo "usage: $0 TARGET ARTIFACT_FOLDER SECONDS [SEED_WRITER]"
  exit 2
fi
fuzzer="${QUORVEL_FUZZ_BUILD:-}/fuzz/$target"
if [ -z "${QUORVEL_FUZZ_BUILD:-}" ] || [ ! -x "$fuzzer" ]; then
  echo "No fuzz build of $target (QUORVEL_FUZZ_BUILD): skipped."
  exit 77
fi
work="$(mktemp -d)" || exit 1
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus" "$artifacts" || exit 1
seeds="$(dirname "$0")/seeds/$target"
if [ -d "$seeds" ]; then
  cp "$seeds"/* "$work/seeds/" || exit 1
fi
if [ -n "$seed_writer" ] && [ "$seed_writer" != "-" ]; then
  "$seed_writer" "$work/seeds" || { echo "The seed writer failed."; exit 1; }
fi
set --
if [ -n "$max_len" ]; then
  set -- -max_len="$max_len"
fi
# libFuzzer's own exit code for a finding is 77, which CTest would count as skipped.
"$fuzzer" "$@" -max_total_time="$seconds" -error_exitcode=1 \
  -timeout="${QUORVEL_FUZZ_TIMEOUT:-10}" -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$work/corpus" "$work/seeds"
