#!/usr/bin/env bash
# Photo decoding and the folder scan against vipsthumbnail, djpeg and find, on a
# corpus made here (once): 24-megapixel JPEGs grown from the test photos with
# grain added, and a tree of 100,000 files. Prints medians and their ratios; the
# tools' start-ups are taken out, and vipsthumbnail writes into memory.
set -euo pipefail
corpus=${ORVANTA_BENCH_CORPUS:?}
bench_tools="vipsthumbnail djpeg find"

# --- 24 MP JPEGs ---------------------------------------------------------------------
source bench/make_corpus.sh

# --- a tree of 100,000 files: 1,000 folders of 100, 70 of them photos ---------------------
tree=$corpus/scan_tree
if [ ! -e "$tree/.complete" ]; then
    rm -rf "$tree"
    for a in 0 1 2 3 4 5 6 7 8 9; do
        for b in 0 1 2 3 4 5 6 7 8 9; do
            for c in 0 1 2 3 4 5 6 7 8 9; do
                d=$tree/year_20$a$b/month_$b$c/day_$c$a
                mkdir -p "$d"
                (cd "$d" && touch IMG_{1000..1049}.jpg DSC_{100..109}.JPG shot_{0..4}.jpeg scan_{0..4}.png \
                    IMG_{1000..1019}.xmp notes_{0..9}.txt)
            done
        done
    done
    touch "$tree/.complete"
fi

# --- measure, interleaved, and print -------------------------------------------------------
"$ORVANTA_BENCH" --benchmark_filter='BM_(Thumbnail|SingleView|Scan)_' --benchmark_repetitions=7 \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, -v n="$n_photos" '
        $1 ~ /_median"?$/ { name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/real_time$/, "", name); t[name] = $3 }
        function ratio(a, b) { return b > 0 ? a / b : 0 }
        END {
            if (n == 0) { print "run_images: no photos measured"; exit 1 }
            start = t["BM_Thumbnail_VipsthumbnailStartup"]
            # djpeg runs once per photo, so each photo pays its start-up once.
            djstart = t["BM_Thumbnail_DjpegStartup"]
            ours = t["BM_Thumbnail_Orvanta"] / n
            vt = (t["BM_Thumbnail_Vipsthumbnail"] - start) / n
            dj = (t["BM_Thumbnail_Djpeg"] - n * djstart) / n
            printf "corpus: %d JPEGs of 24 MP; medians of 7 interleaved runs, in ms\n", n
            printf "vipsthumbnail start-up (libvips and modules, once per run), taken out below: %.1f\n", start
            printf "djpeg start-up (once per photo), taken out below: %.1f\n", djstart
            printf "grid thumbnail (160) per photo: orvanta %6.1f | vipsthumbnail %6.1f    -> %.2fx (goal <= 1.15x)\n", ours, vt, ratio(ours, vt)
            printf "                                orvanta %6.1f | djpeg -scale 1/8 %6.1f -> %.2fx (decode floor)\n", ours, dj, ratio(ours, dj)
            one = t["BM_Thumbnail_Pool/1"]; two = t["BM_Thumbnail_Pool/2"]
            printf "grid pool, %d thumbnails:       1 worker %6.1f | 2 workers %6.1f      -> %.2fx throughput (goal >= 1.8x)\n", 4 * n, one, two, ratio(one, two)
            ours = t["BM_SingleView_Orvanta"] / n
            vt = (t["BM_SingleView_Vipsthumbnail"] - start) / n
            printf "single view (2000) per photo:   orvanta %6.1f | vipsthumbnail %6.1f    -> %.2fx\n", ours, vt, ratio(ours, vt)
            ours = t["BM_Scan_Orvanta"]; fd = t["BM_Scan_Find"]
            printf "scan of 100,000 files:          orvanta %6.1f | find %6.1f             -> %.2fx (goal <= 1.5x)\n", ours, fd, ratio(ours, fd)
        }'
