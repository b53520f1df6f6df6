// Fuzzes the RAW reader: our code around LibRaw, from the bytes of a file with a
// RAW ending to what every view decodes from it. Whatever the bytes, each loader
// gives a whole picture or its failure result, and all of them agree on whether
// the file is readable and on its upright size.
#include <string>

#include "fuzz_support.h"
#include "imaging/broken_photo_tile.h"
#include "imaging/image_loader.h"
#include "imaging/raw_reader.h"

using namespace orvanta;

namespace {

constexpr int THUMBNAIL = 48;

bool is_tile(const RgbImage& image) {
    const RgbImage tile = broken_photo_tile(THUMBNAIL);
    return image.width() == THUMBNAIL && image.height() == THUMBNAIL &&
           std::equal(tile.data(), tile.data() + tile.byte_size(), image.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::write_scratch_file("photo.nef", data, size);
    const auto picture = read_raw(path);
    if (picture) {
        if (picture->orientation < 1 || picture->orientation > 8) fuzz::fail("an orientation outside 1 to 8");
        if (picture->jpeg.empty() && picture->pixels.width() <= 0) fuzz::fail("a picture without pixels");
    }
    const FullImage full = load_full_image(path);
    const auto size_read = upright_size(path);
    if (!full.empty() && (!size_read || size_read->width != full.width() || size_read->height != full.height())) {
        fuzz::fail("the loupe's photo and the header's size disagree");
    }
    if (!picture && (!full.empty() || size_read)) fuzz::fail("a view reads a RAW that the reader refused");
    const RgbImage thumbnail = load_thumbnail(path, THUMBNAIL);
    if (thumbnail.empty() || thumbnail.width() > THUMBNAIL || thumbnail.height() > THUMBNAIL) {
        fuzz::fail("a thumbnail outside its box");
    }
    if (!picture && !is_tile(thumbnail)) fuzz::fail("an unreadable RAW without the broken-photo tile");
    return 0;
}
