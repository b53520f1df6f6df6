#!/usr/bin/env bash
# The analysis in the background: the longest stall of the user-interface thread
# while 1,000 photos are analysed in the real window and keys are typed (goal
# <= 16 ms), and the end of a run on 100,000 analysed photos on that thread
# (goal <= 50 ms) beside the same work done one list change per photo, as the
# analysis did before. The process (the analysis workers with it) runs on two cores.
set -euo pipefail
out=$(taskset -c 0,1 scripts/with_x "$ORVANTA_BENCH" --benchmark_filter='BM_RunEnd_|BM_Background_' \
      --benchmark_format=csv 2>/dev/null)
pick() {  # pick NAME FIELD
    echo "$out" | awk -F, -v name="$1" -v want="$2" '
        /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; ok = 1; next }
        ok { n = $1; gsub(/"/, "", n); sub(/\/.*/, "", n); if (n == name) print $(col[want]) }' | sort -g |
        awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'
}
stall=$(pick BM_Background_UiStall longest_stall_ms)
now=$(pick BM_RunEnd_OneChange ui_ms)
old=$(pick BM_RunEnd_OldWay ui_ms)
[ -n "$stall" ] && [ -n "$now" ] && [ -n "$old" ] || { echo "run_background: the benchmarks did not run" >&2; echo "$out" >&2; exit 1; }
awk -v stall="$stall" -v key="$(pick BM_Background_UiStall longest_key_ms)" -v keys="$(pick BM_Background_UiStall keys)" \
    -v rate="$(pick BM_Background_UiStall photos_per_s)" -v now="$now" -v old="$old" \
    -v snow="$(pick BM_RunEnd_OneChange saving_thread_ms)" -v sold="$(pick BM_RunEnd_OldWay saving_thread_ms)" 'BEGIN {
    printf "1,000 photos analysed while %d keys are typed: longest stall of the UI thread %.1f ms (goal <= 16 ms), longest key %.1f ms, %.1f photos/s\n", keys, stall, key, rate
    printf "end of a run on 100,000 photos, UI thread: %.1f ms (goal <= 50 ms) | one list change per photo, as before: %.0f ms -> %.0fx\n", now, old, old / now
    printf "  the saving thread repeating it: %.1f ms | before: %.0f ms\n", snow, sold }'
