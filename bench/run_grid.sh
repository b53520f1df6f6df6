#!/usr/bin/env bash
# The thumbnail grid, in a full-screen window on a private X server: a repaint
# over 100,000 photos with the thumbnails in view cached, beside a repaint of a
# window of the same size that only clears itself; and a scroll from the top to
# the bottom of 10,000 real photos (12-megapixel JPEGs made here once), counting
# the loads pending at once against the cells in view, and the resident memory.
set -euo pipefail
corpus=${ORVANTA_BENCH_CORPUS:?}
data=tests/data
for tool in vips vipsheader perl Xvfb; do
    command -v "$tool" >/dev/null || { echo "run_grid: $tool is missing (run scripts/setup)" >&2; exit 1; }
done

# --- 10,000 photos: links to four 12-megapixel JPEGs ----------------------------------
sources=$corpus/grid_sources
mkdir -p "$sources"
for name in astronaut.png coffee.png chelsea.png rocket.jpg; do
    out=$sources/${name%.*}.jpg
    [ -s "$out" ] && continue
    src=$data/$name
    [ -s "$src" ] || { echo "run_grid: $src is missing (run scripts/setup)" >&2; exit 1; }
    w=$(vipsheader -f width "$src"); h=$(vipsheader -f height "$src")
    vips resize "$src" "$out.tmp.v" "$(awk "BEGIN{print 4000/$w}")" --vscale "$(awk "BEGIN{print 3000/$h}")"
    vips jpegsave "$out.tmp.v" "$out.tmp.jpg" --Q 90
    rm -f "$out.tmp.v"
    mv "$out.tmp.jpg" "$out"
done
photos=$corpus/grid_10k
if [ ! -e "$photos/.complete" ]; then
    rm -rf "$photos"
    mkdir -p "$photos"
    perl -e 'my ($dir, @src) = @ARGV; for my $i (0 .. 9999) {
        link($src[$i % @src], sprintf("%s/IMG_%05d.jpg", $dir, $i)) or die "link: $!" }' \
        "$photos" "$sources"/*.jpg
    touch "$photos/.complete"
fi

# --- measure and print --------------------------------------------------------------------
# CSV with the counters as named columns: prints "name value" for `field` of each row.
pick() {  # pick FIELD < csv
    awk -F, -v want="$1" '
        /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; ok = 1; next }
        ok && col[want] { name = $1; gsub(/"/, "", name); print name, $(col[want]) }'
}
repaint=$(scripts/with_x "$ORVANTA_BENCH" --benchmark_filter='BM_Grid_(Repaint|BlankRepaint|PaintToMemory)/' \
    --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null)
scroll=$(scripts/with_x "$ORVANTA_BENCH" --benchmark_filter='BM_Grid_Scroll/' --benchmark_format=csv 2>/dev/null)

median() { echo "$repaint" | pick real_time | awk -v n="$1/real_time_median" '$1 == n { print $2 }'; }
counter() { echo "$scroll" | pick "$1" | awk '{ print $2 }'; }
grid=$(median BM_Grid_Repaint); blank=$(median BM_Grid_BlankRepaint); drawing=$(median BM_Grid_PaintToMemory)
[ -n "$grid" ] && [ -n "$blank" ] || { echo "run_grid: the repaint benchmarks did not run" >&2; echo "$repaint" >&2; exit 1; }
[ -n "$(counter steps)" ] || { echo "run_grid: the scroll benchmark did not run" >&2; echo "$scroll" >&2; exit 1; }
awk -v g="$grid" -v b="$blank" -v d="$drawing" 'BEGIN {
    printf "full-screen repaint, 100,000 photos: grid %6.2f ms | blank window %6.2f ms -> %.2fx  (medians of 9; goal: grid <= 4 ms)\n", g, b, g / b
    printf "  of which drawing the cells in memory: %.2f ms\n", d }'
awk -v steps="$(counter steps)" -v cells="$(counter most_visible_cells)" -v pending="$(counter most_loads_pending)" \
    -v queued="$(counter loads_queued)" -v dropped="$(counter loads_dropped)" -v t="$(counter real_time)" \
    -v before="$(counter rss_before_mib)" -v peak="$(counter rss_peak_mib)" 'BEGIN {
    printf "scroll through 10,000 photos, %d steps of 60 px (%.1f ms a step):\n", steps, t / steps
    printf "  loads pending at once: %d | cells in view at once: %d -> %.2fx  (goal <= 1)\n", pending, cells, pending / cells
    printf "  loads queued %d, dropped before they started %d\n", queued, dropped
    printf "  resident memory: peak %.0f MiB | before scrolling %.0f MiB -> %.2fx  (goal: peak < 300 MiB)\n", peak, before, peak / before }'
