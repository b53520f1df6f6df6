#!/usr/bin/env bash
# The single view's loupe on 24-megapixel JPEGs, in a full-screen window on a
# private X server: from the key press to real pixels against djpeg's full decode
# (its start-up taken out), the next photo with its decode prefetched (beside the
# same step without), a pan repaint at 1:1 against a plain blit of the pane, and
# the resident memory while stepping through the photos; and, to show where the
# time to real pixels goes, its stages timed one by one. Prints medians of
# interleaved repetitions and their ratios.
set -euo pipefail
corpus=${ORVANTA_BENCH_CORPUS:?}
bench_tools="djpeg Xvfb python3"
source bench/make_corpus.sh

# The memory first, in a process of its own: the peak is the process's. JSON,
# as the benchmarks carry different counters.
memory=$(scripts/with_x "$ORVANTA_BENCH" --benchmark_filter='^BM_Loupe_Memory' --benchmark_format=json 2>/dev/null) ||
    { echo "run_loupe: the memory benchmark failed" >&2; exit 1; }
timed=$(scripts/with_x "$ORVANTA_BENCH" \
    --benchmark_filter='^BM_Loupe_(OpenToPixels|Stages|Djpeg|DjpegStartup|NextPhoto|PanRepaint|BlitRepaint)' \
    --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.5 \
    --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null) ||
    { echo "run_loupe: the timed benchmarks failed" >&2; exit 1; }

MEMORY=$memory TIMED=$timed python3 - "$n_photos" <<'EOF'
import json, os, re, sys

n = int(sys.argv[1])

def medians(text):
    """Each benchmark by its name without suffixes: its median when repeated."""
    runs = {}
    for b in json.loads(text)["benchmarks"]:
        if b.get("error_occurred"):
            sys.exit(f"run_loupe: {b['name']} failed: {b.get('error_message')}")
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        runs[re.sub(r"(/iterations:\d+)?/(real|manual)_time$", "", b["run_name"])] = b
    return runs

def ratio(a, b):
    return a / b if b > 0 else 0

m = medians(os.environ["MEMORY"])["BM_Loupe_Memory"]
print(f"loupe over {n} JPEGs of 24 MP, full-screen window on Xvfb")
print(f"resident memory, {m['steps']:.0f} steps forward and back twice with neighbours, each until its real pixels arrived:")
print(f"  peak {m['rss_peak_mb']:.0f} MB | now {m['rss_now_mb']:.0f} MB | before opening {m['rss_before_mb']:.0f} MB"
      "  (goal: peak < 600 MB)")

t = medians(os.environ["TIMED"])
o = t["BM_Loupe_OpenToPixels"]
print(f"medians of 7 interleaved runs, in ms; pane {o['pane_width']:.0f}x{o['pane_height']:.0f}")
start = t["BM_Loupe_DjpegStartup"]["real_time"]
ours = o["real_time"] / n
dj = (t["BM_Loupe_Djpeg"]["real_time"] - n * start) / n
print(f"djpeg start-up (once per photo), taken out below: {start:.1f}")
print(f"Z to real pixels on screen, per photo: orvanta {ours:6.1f} | djpeg full decode {dj:6.1f}"
      f" -> {ratio(ours, dj):.2f}x (goal <= 1.2x)")
print(f"  of which until the decode arrived {o['decode_ms']:.1f}, the repaint {o['paint_ms']:.1f}")
s = t["BM_Loupe_Stages"]
print(f"  the same stages one after the other, per photo: decode {s['decode_ms']:.1f},"
      f" first paint {s['first_paint_ms']:.1f}, second paint {s['second_paint_ms']:.1f}")
p, q = t["BM_Loupe_NextPhoto/1"], t["BM_Loupe_NextPhoto/0"]
print(f"next photo, show + repaint: prefetched {p['real_time']:6.2f} | not prefetched (enlarged stand-in)"
      f" {q['real_time']:6.2f}  (goal: prefetched < 16)")
print(f"  show {p['show_ms']:.2f} + repaint {p['paint_ms']:.2f} | show {q['show_ms']:.2f} + repaint {q['paint_ms']:.2f}")
pan, blit = t["BM_Loupe_PanRepaint"]["real_time"], t["BM_Loupe_BlitRepaint"]["real_time"]
print(f"pan (40, 25) + repaint at 1:1: loupe {pan:6.2f} | blit of the pane {blit:6.2f}"
      f" -> {ratio(pan, blit):.2f}x  (goal: loupe <= 8)")
EOF
