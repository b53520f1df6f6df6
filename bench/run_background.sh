#!/usr/bin/env bash
# The analysis in the background: the longest stall of the user-interface thread
# while 1,000 photos are analysed in the real window and keys are typed (goal
# <= 16 ms), and the end of a run on 100,000 analysed photos on that thread
# (goal <= 50 ms; median of 5) beside the same work done one list change per
# photo, as the analysis did before. The analysis workers run on two cores
# (the benchmark pins them), the user-interface thread beside them.
set -euo pipefail
result=$(mktemp)
trap 'rm -f "$result"' EXIT
scripts/with_x "$ORVANTA_BENCH" --benchmark_filter='BM_RunEnd_|BM_Background_' \
    --benchmark_format=json >"$result" 2>/dev/null

python3 - "$result" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def run(name):
    for r in runs:
        if r["run_name"].startswith(name) and r.get("aggregate_name", "median") == "median":
            return r
    sys.exit(f"run_background: {name} did not run")
stall, keys_only = run("BM_Background_UiStall/"), run("BM_Background_UiStallKeysOnly")
now, old = run("BM_RunEnd_OneChange"), run("BM_RunEnd_OldWay")
print(f"1,000 photos analysed while {stall['keys']:.0f} keys are typed: longest stall of the UI thread "
      f"{stall['longest_stall_ms']:.1f} ms (goal <= 16 ms; {stall['stalls_over_16ms']:.0f} ticks later than 16 ms), "
      f"longest key {stall['longest_key_ms']:.1f} ms, {stall['photos_per_s']:.1f} photos/s")
print(f"  the same keys with no analysis: longest stall {keys_only['longest_stall_ms']:.1f} ms "
      f"({keys_only['stalls_over_16ms']:.0f} ticks later than 16 ms), longest key {keys_only['longest_key_ms']:.1f} ms")
print(f"end of a run on 100,000 photos, UI thread, median of 5: {now['ui_ms']:.1f} ms (goal <= 50 ms) | "
      f"one list change per photo, as before: {old['ui_ms']:.0f} ms -> {old['ui_ms'] / now['ui_ms']:.0f}x")
print(f"  the saving thread repeating it: {now['saving_thread_ms']:.1f} ms | before: {old['saving_thread_ms']:.0f} ms")
PY
