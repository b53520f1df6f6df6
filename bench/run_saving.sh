#!/usr/bin/env bash
# Continuous saving: the longest turn of the user-interface thread while 10,000
# decisions are made on a project of 100,000 entries, with the saver and, as the
# anchor, without it; beside them one whole synchronous save of that project, the
# stall that saving on that thread would cost.
set -euo pipefail
out=$(scripts/with_x "$ORVANTA_BENCH" --benchmark_filter='BM_Saving_' --benchmark_format=csv 2>/dev/null)
pick() {  # pick NAME FIELD
    echo "$out" | awk -F, -v name="$1" -v want="$2" '
        /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; ok = 1; next }
        ok { n = $1; gsub(/"/, "", n); sub(/\/.*/, "", n); if (n == name) print $(col[want]) }'
}
saved=$(pick BM_Saving_Decisions longest_turn_ms)
unsaved=$(pick BM_Saving_DecisionsUnsaved longest_turn_ms)
whole=$(pick BM_Saving_WholeSave real_time)
[ -n "$saved" ] && [ -n "$unsaved" ] || { echo "run_saving: the benchmarks did not run" >&2; echo "$out" >&2; exit 1; }
awk -v s="$saved" -v u="$unsaved" -v w="$whole" \
    -v rs="$(pick BM_Saving_Decisions decisions_per_s)" -v ru="$(pick BM_Saving_DecisionsUnsaved decisions_per_s)" 'BEGIN {
    printf "10,000 decisions on 100,000 entries, longest turn of the UI thread: saving %.1f ms | without saving %.1f ms -> stall from saving %.1f ms  (goal <= 16 ms)\n", s, u, s - u
    printf "  decisions per second: %.0f saving | %.0f without\n", rs, ru
    printf "  one whole synchronous save: %.0f ms (what each save would stall the UI thread)\n", w }'
