#!/usr/bin/env bash
# Copying 2 GB of photos: the copy jobs on a pool of one thread per processor
# against `cp -a` of the same files on the same disk, interleaved, 15 runs each,
# and the same jobs on one thread.
# Prints the median throughputs and their ratios (goal >= 0.9). Single runs
# vary a lot with the disk's write-back, hence the many runs.
set -euo pipefail
report=$(mktemp)
cleanup() {
    rm -f "$report"
    rm -rf "$ORVANTA_BENCH_CORPUS/copy_out_pool" "$ORVANTA_BENCH_CORPUS/copy_out_cp" \
        "$ORVANTA_BENCH_CORPUS/copy_out_one"
}
trap cleanup EXIT
"$ORVANTA_BENCH" --benchmark_filter='BM_Copy' --benchmark_repetitions=15 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$report" --benchmark_out_format=json
jq -r '
  [.benchmarks[] | select(.aggregate_name == "median")] as $m
  | def rate($name): $m[] | select(.run_name | startswith($name)) | .bytes_per_second;
  def mib: . / 1048576 | floor;
  def ratio: . * 100 | round / 100;
  rate("BM_CopyPool") as $pool | rate("BM_CopyOneThread") as $one | rate("BM_CopyAnchor") as $cp
  | "median throughput of 15 runs: copy jobs on the pool \($pool | mib) MiB/s, on one thread \($one | mib) MiB/s, cp -a \($cp | mib) MiB/s",
    "ratio pool / cp -a: \($pool / $cp | ratio)  (goal >= 0.9)",
    "ratio one thread / cp -a: \($one / $cp | ratio)"
' "$report"
