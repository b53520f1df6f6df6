#!/usr/bin/env bash
# The photo analysis: the whole check (blur + eyes) on 24-megapixel JPEGs against
# its floor (cv::imread plus the blur check's own laplacian_variance) and the
# decode alone, all on the analysis controller's workers, and the face landmarker
# per face on one core. Medians of 5 interleaved runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$ORVANTA_BENCH_CORPUS/vision"
face="$root/tests/data/astronaut.png"
mkdir -p "$corpus"
# Eight sharp 6000x4000 photos with one face each, placed left, middle or right.
gravities=(West Center East Center West East Center West)
for i in "${!gravities[@]}"; do
    out="$corpus/face_$i.jpg"
    [ -s "$out" ] && continue
    convert "$face" -filter Lanczos -resize 4000x4000 -gravity "${gravities[$i]}" -background '#8a8f96' \
        -extent 6000x4000 -attenuate 0.4 +noise Gaussian -quality 90 "$out.tmp.jpg"
    mv "$out.tmp.jpg" "$out"
done

result=$(mktemp)
trap 'rm -f "$result"' EXIT
"$ORVANTA_BENCH" --benchmark_filter='BM_Vision|BM_Landmarker' --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$result"

python3 - "$result" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/")[0]: r for r in runs if r.get("aggregate_name") == "median"}
def per_photo_ms(name):
    r = median[name]
    return 1000.0 / r["items_per_second"]
check = per_photo_ms("BM_VisionWholeCheck")
floor = per_photo_ms("BM_VisionFloor_ReadAndLaplacian")
decode = per_photo_ms("BM_VisionDecodeOnly")
face = median["BM_LandmarkerPerFace"]["real_time"]
workers = int(median["BM_VisionWholeCheck"].get("workers", 0))
print(f"24-MP JPEGs, {workers} workers (the analysis controller's), medians of 5:")
print(f"  whole check (blur, then eyes)     {1000 / check:6.2f} photos/s  ({check:7.1f} ms per photo)")
print(f"  floor: cv::imread + blur check    {1000 / floor:6.2f} photos/s  ({floor:7.1f} ms per photo)")
print(f"  decode alone: cv::imread          {1000 / decode:6.2f} photos/s  ({decode:7.1f} ms per photo)")
print(f"  whole check / floor   {check / floor:5.2f}x   (goal <= 1.30x)")
print(f"  whole check / decode  {check / decode:5.2f}x")
print(f"landmarker per face (detector + mesh), one core: {face:.1f} ms   (goal <= 30 ms)")
PY
