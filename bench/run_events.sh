#!/usr/bin/env bash
# The bus: cost of one publication to five subscribers.
set -euo pipefail
"$ORVANTA_BENCH" --benchmark_filter='BM_Publish' --benchmark_min_time=0.2
