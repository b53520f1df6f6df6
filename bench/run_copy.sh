#!/usr/bin/env bash
# Copying 2 GB of photos with their decisions: the copy jobs on a pool of one
# thread per processor, and on one thread, against `cp -a` of the same files on
# the same disk, and against `cp -a` followed by `sync` (a copy that is on the
# disk when it ends, as ours is); interleaved, ORVANTA_COPY_RUNS runs each (15).
# Prints the median throughputs and their ratios (goal >= 0.9 of cp -a + sync).
# Single runs vary a lot with the disk's write-back, hence the many runs.
set -euo pipefail
runs=${ORVANTA_COPY_RUNS:-15}
report=$(mktemp)
cleanup() {
    rm -f "$report"
    rm -rf "$ORVANTA_BENCH_CORPUS"/copy_out_*
}
trap cleanup EXIT
# The corpus of random bytes that came before the JPEGs.
rm -rf "$ORVANTA_BENCH_CORPUS/copy_photos"
"$ORVANTA_BENCH" --benchmark_filter='BM_Copy' --benchmark_repetitions="$runs" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$report" --benchmark_out_format=json
jq -r --arg runs "$runs" '
  [.benchmarks[] | select(.aggregate_name == "median")] as $m
  | def rate($name): $m[] | select(.run_name | startswith($name + "/")) | .bytes_per_second;
  def mib: . / 1048576 | floor;
  def ratio: . * 100 | round / 100;
  rate("BM_CopyPoolWithDecisions") as $pool | rate("BM_CopyOneThreadWithDecisions") as $one
  | rate("BM_CopyAnchorCpA") as $cp | rate("BM_CopyAnchorCpASync") as $cpsync
  | "median throughput of \($runs) runs, every copy checked whole: copy jobs with decisions on the pool \($pool | mib) MiB/s, on one thread \($one | mib) MiB/s; cp -a \($cp | mib) MiB/s; cp -a + sync \($cpsync | mib) MiB/s",
    "ratio pool / (cp -a + sync): \($pool / $cpsync | ratio)  (goal >= 0.9)",
    "ratio pool / cp -a: \($pool / $cp | ratio)",
    "ratio one thread / (cp -a + sync): \($one / $cpsync | ratio)"
' "$report"
