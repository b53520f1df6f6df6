#!/usr/bin/env bash
# Next-photo latency of the photo list controller, from "photo.next" to
# "photo.loaded", on 24-megapixel JPEGs: a step to a neighbour decoded in the
# background, beside a load of a photo that was not decoded before (the anchor),
# measured in the same run. Prints medians and their ratio. Uses the photos that
# run_images.sh makes, or makes plain ones in a folder of its own when those are
# missing (so that they never join the other benchmarks' corpus).
set -euo pipefail
corpus=${ORVANTA_BENCH_CORPUS:?}
photos=$corpus/photos_24mp
if [ "$(ls "$photos"/*.jpg 2>/dev/null | wc -l)" -lt 4 ]; then
    photos=$corpus/photo_list_24mp
    mkdir -p "$photos"
    command -v vips >/dev/null || { echo "run_photo_list: vips is missing (run scripts/setup)" >&2; exit 1; }
    for src in astronaut.png coffee.png chelsea.png motorcycle_left.png; do
        out=$photos/plain_${src%.*}.jpg
        [ -s "$out" ] && continue
        w=$(vipsheader -f width "tests/data/$src"); h=$(vipsheader -f height "tests/data/$src")
        vips resize "tests/data/$src" "$out.tmp.jpg[Q=92]" "$(awk "BEGIN{print 6000/$w}")" --vscale "$(awk "BEGIN{print 4000/$h}")"
        mv "$out.tmp.jpg" "$out"
    done
fi

ORVANTA_BENCH_PHOTOS=$photos scripts/with_x "$ORVANTA_BENCH" --benchmark_filter='BM_NextPhoto_' --benchmark_repetitions=7 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '
        $1 ~ /_median"?$/ { name = $1; gsub(/"/, "", name); sub(/\/.*$/, "", name); t[name] = $3 }
        END {
            p = t["BM_NextPhoto_Prefetched"]; c = t["BM_NextPhoto_Cold"]
            printf "next photo, request to photo.loaded; medians of 7 runs of 20 steps (ms)\n"
            printf "neighbour prefetched: %8.3f | not decoded before %8.1f  -> %.4fx (goal under 16 ms: %s)\n",
                p, c, (c > 0 ? p / c : 0), (p < 16 ? "met" : "missed")
        }'
