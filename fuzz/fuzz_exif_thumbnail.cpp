// Fuzzes the camera-thumbnail reader: our own parser of a JPEG's EXIF block and
// a TIFF's first IFDs, then the grid's quick thumbnail made from what it found;
// and the check every reader makes of a photo's header before decoding it.
// Whatever the bytes, a place it names inside a JPEG's head lies inside the
// bytes, the orientation is 1 to 8, a thumbnail it hands on declares at most
// MAX_QUICK_THUMBNAIL_PIXELS, the quick thumbnail is empty or fits the box it
// was asked for, and the photo's bytes are handed to a decoder only when its
// header declares at most MAX_PHOTO_PIXELS.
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
    if (const auto thumbnail = read_exif_thumbnail(path)) {
        const auto declared = jpeg_declared_size(thumbnail->jpeg);
        if (!declared || pixel_limit_problem(declared->width, declared->height, MAX_QUICK_THUMBNAIL_PIXELS)) {
            fuzz::fail("a camera thumbnail handed on without a size within the bound");
        }
    }
    const RgbImage quick = load_quick_thumbnail(path, 48);
    if (!quick.empty() && (quick.width() > 48 || quick.height() > 48 || (quick.width() != 48 && quick.height() != 48))) {
        fuzz::fail("a quick thumbnail that does not fill its box");
    }
    // Header reads only: nothing here decodes the photo itself.
    const auto header = upright_size(path);
    const bool over_ceiling = header && pixel_limit_problem(header->width, header->height);
    const auto checked = read_checked_photo(path);
    if (checked && (!header || over_ceiling)) fuzz::fail("bytes handed to a decoder without a header within the ceiling");
    if (checked && *checked != bytes) fuzz::fail("the checked bytes are not the file's");
    return 0;
}
