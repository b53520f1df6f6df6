#!/usr/bin/env bash
# The photo analysis: the whole check (blur + eyes) on 24-megapixel JPEGs against
# its floor (cv::imread plus the blur check's own laplacian_variance) and the
# decode alone, all on the analysis controller's workers, and the face landmarker
# per face on one core; the landmarker with both detectors and 20 faces against
# the short-range detector alone with 5 faces, after the blur check, and its cost
# per face on a photo of 20 faces. Each worker has built its networks before
# the clock starts, as in a run over a folder; that once-per-run cost is shown
# apart. Medians of 5 interleaved runs.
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
median = {r["run_name"].split("/iterations")[0].split("/min_time")[0].split("/real_time")[0]: r
          for r in runs if r.get("aggregate_name") == "median"}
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
both = per_photo_ms("BM_VisionLandmarker/0")
today = per_photo_ms("BM_VisionLandmarker/1")
print("imread + blur check + landmarker, same workers:")
print(f"  both detectors, up to 20 faces    {1000 / both:6.2f} photos/s  ({both:7.1f} ms per photo)")
print(f"  short-range only, up to 5 faces   {1000 / today:6.2f} photos/s  ({today:7.1f} ms per photo)")
print(f"  both / short-range photos/s  {today / both:5.2f}x   (goal >= 0.80x)")
first_both = median["BM_LandmarkerFirstPhoto/0"]["real_time"]
first_today = median["BM_LandmarkerFirstPhoto/1"]["real_time"]
print(f"  (each worker first builds its networks, untimed above; once per worker and run:")
print(f"   both {first_both:.0f} ms, short-range {first_today:.0f} ms for its first photo, one core)")
twenty = median["BM_LandmarkerPerFaceOfTwenty"]
print(f"landmarker on a photo of 20 faces, one core: {1000 / twenty['items_per_second']:.1f} ms per face")
PY
