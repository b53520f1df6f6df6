// Fuzzes the camera-thumbnail reader: our own parser of a JPEG's EXIF block and
// a TIFF's first IFDs, then the grid's quick thumbnail made from what it found.
// Whatever the bytes, a place it names inside a JPEG's head lies inside the
// bytes, the orientation is 1 to 8, and the quick thumbnail is empty or fits
// the box it was asked for.
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "imaging/exif_thumbnail.h"
#include "imaging/image_loader.h"

using namespace orvanta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto place = find_exif_thumbnail(bytes);
    if (place) {
        if (place->orientation < 1 || place->orientation > 8) fuzz::fail("an orientation outside 1 to 8");
        if (place->length > MAX_QUICK_THUMBNAIL_BYTES) fuzz::fail("a thumbnail larger than the bound");
        const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
        if (jpeg && place->offset + place->length > size) fuzz::fail("a JPEG's thumbnail outside its bytes");
    }
    const std::string path = fuzz::write_scratch_file("photo.jpg", data, size);
    const RgbImage quick = load_quick_thumbnail(path, 48);
    if (!quick.empty() && (quick.width() > 48 || quick.height() > 48 || (quick.width() != 48 && quick.height() != 48))) {
        fuzz::fail("a quick thumbnail that does not fill its box");
    }
    return 0;
}
