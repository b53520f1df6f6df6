# Sourced by the bench runners: makes, once, $corpus/photos_24mp (six 24-megapixel
# JPEGs grown from the test photos with grain added, one a portrait stored on its
# side with an orientation tag) and $corpus/startup/tiny.jpg (to time a tool's
# start-up), and sets n_photos. Needs $corpus, vips, vipsheader and exiftool,
# and checks them with the runner's own tools ($bench_tools) before any work.
for tool in vips vipsheader exiftool ${bench_tools:-}; do
    command -v "$tool" >/dev/null || { echo "$(basename "$0" .sh): $tool is missing (run scripts/setup)" >&2; exit 1; }
done
photos=$corpus/photos_24mp
mkdir -p "$photos"
corpus_work=$(mktemp -d)
trap 'rm -rf "$corpus_work"' EXIT
make_photo() {  # make_photo SOURCE OUT [portrait]
    local src=tests/data/$1 out=$photos/$2 w=6000 h=4000 sw sh
    [ -s "$out" ] && return 0
    [ -s "$src" ] || { echo "make_corpus: $src is missing (run scripts/setup)" >&2; exit 1; }
    sw=$(vipsheader -f width "$src"); sh=$(vipsheader -f height "$src")
    if [ "${3:-}" = portrait ]; then w=4000; h=6000; fi
    vips resize "$src" "$corpus_work/big.v" "$(awk "BEGIN{print $w/$sw}")" --vscale "$(awk "BEGIN{print $h/$sh}")"
    # Sensor-like grain, so that the JPEG carries the detail a camera's does.
    vips gaussnoise "$corpus_work/noise.v" "$w" "$h" --mean 0 --sigma 6
    vips add "$corpus_work/big.v" "$corpus_work/noise.v" "$corpus_work/grainy.v"
    vips cast "$corpus_work/grainy.v" "$corpus_work/u8.v" uchar
    if [ "${3:-}" = portrait ]; then
        # Stored on its side with an orientation tag, as cameras store portraits.
        vips rot "$corpus_work/u8.v" "$corpus_work/stored.v" d270
        vips jpegsave "$corpus_work/stored.v" "$out.tmp.jpg" --Q 92
        exiftool -q -overwrite_original -n -Orientation=6 "$out.tmp.jpg"
    else
        vips jpegsave "$corpus_work/u8.v" "$out.tmp.jpg" --Q 92
    fi
    mv "$out.tmp.jpg" "$out"
}
make_photo astronaut.png p1_astronaut.jpg
make_photo coffee.png p2_coffee.jpg
make_photo chelsea.png p3_chelsea.jpg
make_photo rocket.jpg p4_rocket.jpg portrait
make_photo motorcycle_left.png p5_motorcycle.jpg
make_photo hubble_deep_field.jpg p6_hubble.jpg
rm -rf "$corpus_work"
n_photos=$(ls "$photos"/*.jpg | wc -l)
mkdir -p "$corpus/startup"
[ -s "$corpus/startup/tiny.jpg" ] || vips black "$corpus/startup/tiny.jpg" 16 16 --bands 3
