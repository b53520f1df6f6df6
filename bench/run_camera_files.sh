#!/usr/bin/env bash
# The files cameras make, on a corpus made here (once, nothing downloaded): a DNG
# whose embedded preview is a 24-megapixel JPEG, written by the RAW fixture
# script's own DNG writer; and 88 distinct 24-megapixel JPEGs carrying 160-pixel
# EXIF thumbnails (exiftool), as a camera writes them. Prints medians and ratios.
set -euo pipefail
corpus=${ORVANTA_BENCH_CORPUS:?}
bench_tools="vipsthumbnail simple_dcraw python3"

# --- 24 MP JPEGs -----------------------------------------------------------------------
source bench/make_corpus.sh

# --- a DNG with a 24 MP preview ------------------------------------------------------------
raw=$corpus/raw/preview_24mp.dng
if [ ! -s "$raw" ]; then
    mkdir -p "$corpus/raw"
    python3 - "$photos/p1_astronaut.jpg" "$raw" <<'PY'
import importlib.machinery, importlib.util, subprocess, sys
loader = importlib.machinery.SourceFileLoader("raw_fixtures", "scripts/fixtures.d/raw")
spec = importlib.util.spec_from_loader("raw_fixtures", loader)
fixtures = importlib.util.module_from_spec(spec)
loader.exec_module(fixtures)
source, out = sys.argv[1], sys.argv[2]
width, height = (int(subprocess.check_output(["vipsheader", "-f", f, source])) for f in ("width", "height"))
preview = fixtures.Ifd()
preview.add(254, fixtures.LONG, 1)  # a reduced-resolution version (here: full size, as many cameras embed)
preview.add(256, fixtures.LONG, width)
preview.add(257, fixtures.LONG, height)
preview.add(258, fixtures.SHORT, [8, 8, 8])
preview.add(259, fixtures.SHORT, 7)  # JPEG
preview.add(262, fixtures.SHORT, 6)  # YCbCr
preview.add(277, fixtures.SHORT, 3)
preview.add(278, fixtures.LONG, height)
preview.add(284, fixtures.SHORT, 1)
with open(source, "rb") as f:
    preview.strip = f.read()
fixtures.save(out, fixtures.dng(preview, [fixtures.sensor_ifd()]))
PY
fi

# --- 88 distinct 24 MP JPEGs with EXIF thumbnails ------------------------------------------
screen=$corpus/first_screen
if [ ! -e "$screen/.complete" ]; then
    rm -rf "$screen"
    mkdir -p "$screen/work"
    sources=("$photos"/*.jpg)
    for i in "${!sources[@]}"; do
        src=${sources[$i]}
        # The thumbnail as stored, not turned: the photo's orientation tag applies to both.
        vips thumbnail "$src" "$screen/work/thumb.jpg" 160 --no-rotate
        cp "$src" "$screen/work/with_thumb_$i.jpg"
        exiftool -q -overwrite_original "-ThumbnailImage<=$screen/work/thumb.jpg" "$screen/work/with_thumb_$i.jpg"
    done
    for n in $(seq 0 87); do
        # Copies, not links: a cold read of one file must not warm the next.
        cp "$screen/work/with_thumb_$((n % ${#sources[@]})).jpg" "$(printf '%s/IMG_%04d.jpg' "$screen" "$n")"
    done
    rm -rf "$screen/work"
    touch "$screen/.complete"
fi

# --- measure and print ---------------------------------------------------------------------
"$ORVANTA_BENCH" --benchmark_filter='BM_(Raw|FirstScreen)_' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '
        /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
        $1 ~ /_median"?$/ { name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/.*$/, "", name)
                            t[name] = $col["real_time"]; if (col["quick_per_screen"]) q[name] = $col["quick_per_screen"] }
        function ratio(a, b) { return b > 0 ? a / b : 0 }
        END {
            if (!("BM_Raw_PreviewShown" in t)) { print "run_camera_files: the benchmarks did not run"; exit 1 }
            ours = t["BM_Raw_PreviewShown"]; anchor = t["BM_Raw_DcrawAndVips"]
            printf "RAW preview shown (2000 px): orvanta %7.1f ms | simple_dcraw -e + vipsthumbnail %7.1f ms -> %.2fx (goal <= 1.2x)\n", ours, anchor, ratio(ours, anchor)
            ours = t["BM_FirstScreen_Orvanta"]; anchor = t["BM_FirstScreen_Vipsthumbnail"]
            printf "grid first screen, 88 cold 24 MP JPEGs: orvanta %7.1f ms | vipsthumbnail %7.1f ms -> %.3fx (goal <= 0.1x)\n", ours, anchor, ratio(ours, anchor)
            printf "  camera thumbnails shown per screen: %.0f of 88 (medians of 3)\n", q["BM_FirstScreen_Orvanta"]
        }'
