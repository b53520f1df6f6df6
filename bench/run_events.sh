#!/usr/bin/env bash
# The bus: cost of one publication to five subscribers, beside the same five
# calls through a plain vector of std::function. Medians of 5 interleaved runs.
set -euo pipefail
result=$(mktemp)
trap 'rm -f "$result"' EXIT
"$ORVANTA_BENCH" --benchmark_filter='BM_Publish' --benchmark_min_time=0.2 --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$result"

python3 - "$result" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"]: r["real_time"] for r in runs if r.get("aggregate_name") == "median"}
bus = median["BM_PublishToFiveSubscribers"]
plain = median["BM_PublishAnchor_FiveFunctionCalls"]
print("one publication to 5 subscribers, medians of 5, in ns:")
print(f"  bus {bus:6.1f} | plain std::function calls {plain:6.1f}  -> {bus / plain:.2f}x")
PY
