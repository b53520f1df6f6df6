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
# JSON, not CSV: only the first-screen runs carry the counter of camera thumbnails.
result=$(mktemp)
trap 'rm -f "$result"; rm -rf "$corpus_work"' EXIT  # make_corpus.sh's folder too
"$ORVANTA_BENCH" --benchmark_filter='BM_(Raw|FirstScreen)_' --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$result" 2>/dev/null
python3 - "$result" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/")[0]: r for r in runs if r.get("aggregate_name") == "median"}
if "BM_Raw_PreviewShown" not in median:
    sys.exit("run_camera_files: the benchmarks did not run")
def ratio(a, b):
    return a / b if b > 0 else 0
ours, anchor = median["BM_Raw_PreviewShown"]["real_time"], median["BM_Raw_DcrawAndVips"]["real_time"]
print(f"RAW preview shown (2000 px): orvanta {ours:7.1f} ms | simple_dcraw -e + vipsthumbnail {anchor:7.1f} ms"
      f" -> {ratio(ours, anchor):.2f}x (goal <= 1.2x)")
first = median["BM_FirstScreen_Orvanta"]
ours, anchor = first["real_time"], median["BM_FirstScreen_Vipsthumbnail"]["real_time"]
print(f"grid first screen, 88 cold 24 MP JPEGs: orvanta {ours:7.1f} ms | vipsthumbnail {anchor:7.1f} ms"
      f" -> {ratio(ours, anchor):.3f}x (goal <= 0.1x)")
print(f"  camera thumbnails shown per screen: {first.get('quick_per_screen', 0):.0f} of 88 (medians of 3)")
PY
