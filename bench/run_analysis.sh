#!/usr/bin/env bash
# The analysis' speed on 24-megapixel JPEGs of groups of faces, its workers
# pinned to 2 cores: photos per second of the check as it runs now against
# today's pipeline (full decode, whole-frame Laplacian variance, landmarker on
# the full photo), measured in the same run, and the whole check against the
# DCT-scaled decode it needs. Medians of 5 interleaved runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus="$ORVANTA_BENCH_CORPUS/groups"
mkdir -p "$corpus"
for tool in vips taskset; do
    command -v "$tool" >/dev/null || { echo "run_analysis: $tool is missing (run scripts/setup)" >&2; exit 1; }
done
# The group photos of the set-up (6, 9 and 12 faces, open and one closed),
# grown to 6000 x 4000 with sensor-like grain, as a camera's JPEG carries it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for source in "$root"/tests/data/group_*_open.jpg "$root"/tests/data/group_*_one_closed.jpg; do
    [ -s "$source" ] || { echo "run_analysis: $source is missing (run scripts/setup)" >&2; exit 1; }
    out="$corpus/$(basename "$source" .jpg)_24mp.jpg"
    [ -s "$out" ] && continue
    w=$(vipsheader -f width "$source"); h=$(vipsheader -f height "$source")
    vips resize "$source" "$work/big.v" "$(awk "BEGIN{print 6000/$w}")" --vscale "$(awk "BEGIN{print 4000/$h}")"
    vips gaussnoise "$work/noise.v" 6000 4000 --mean 0 --sigma 3
    vips add "$work/big.v" "$work/noise.v" "$work/grainy.v"
    vips cast "$work/grainy.v" "$work/u8.v" uchar
    vips jpegsave "$work/u8.v" "$out.tmp.jpg" --Q 92
    mv "$out.tmp.jpg" "$out"
done

result=$(mktemp)
trap 'rm -rf "$work" "$result"' EXIT
taskset -c 0,1 "$ORVANTA_BENCH" --benchmark_filter='BM_Analysis(Today|Now|FrameAndFaces|ScaledDecode)' --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json >"$result"

python3 - "$result" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
median = {r["run_name"].split("/")[0]: r for r in runs if r.get("aggregate_name") == "median"}
def rate(name):
    return median[name]["items_per_second"]
today, now, decode = rate("BM_AnalysisToday"), rate("BM_AnalysisNow"), rate("BM_AnalysisScaledDecode")
faces = rate("BM_AnalysisFrameAndFaces")
workers = int(median["BM_AnalysisNow"].get("workers", 0))
print(f"24-MP JPEGs of groups, {workers} workers pinned to 2 cores, medians of 5:")
print(f"  today's pipeline (full decode, frame Laplacian, mesh on full photo) {today:6.2f} photos/s  ({1000 / today:6.1f} ms)")
print(f"  the check now (DCT-scaled frame, faces, eye regions at full res)   {now:6.2f} photos/s  ({1000 / now:6.1f} ms)")
print(f"  the DCT-scaled decode it needs                                      {decode:6.2f} photos/s  ({1000 / decode:6.1f} ms)")
print(f"    of which the decode and the faces found on it                   {faces:6.2f} photos/s  ({1000 / faces:6.1f} ms)")
print(f"  now / today       {now / today:5.2f}x   (goal >= 2x)")
print(f"  check / decode    {decode / now:5.2f}x   (goal <= 1.3x)")
print(f"  faces per run: today {median['BM_AnalysisToday'].get('faces', 0):.0f}, now {median['BM_AnalysisNow'].get('faces', 0):.0f}")
PY
