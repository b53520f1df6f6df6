#include "imaging/raw_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include <libraw/libraw.h>
#include <omp.h>

#include "imaging/image_loader.h"
#include "imaging/raw_file_stream.h"
#include "utils/file_operations.h"

namespace orvanta {

namespace {

// LibRaw's flip (dcraw's: bit 4 swaps the axes, then 2 mirrors rows, 1 columns)
// as the EXIF orientation that libvips turns by.
int exif_orientation(int flip) {
    constexpr std::array<int, 8> ORIENTATION_OF_FLIP = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip < 8 ? ORIENTATION_OF_FLIP[static_cast<std::size_t>(flip)] : 1;
}

// LibRaw reports damaged data on stderr by default; a damaged file shows as its failure result instead.
void ignore_data_error(void*, const char*, const int) {}

void quiet_memory_error(void*, const char*, const char*) {}

// LibRaw 0.20's TIFF parser reads one of its local variables before it sets it
// (valgrind shows it on damaged files), so what LibRaw made of such a file
// depended on what earlier calls had left on the stack: the grid could read a
// file that the loupe then could not. Zeroing the stack that LibRaw's calls will
// use makes the same bytes always give the same answer.
[[gnu::noinline]] void clear_stack_for_libraw() {
    char area[128 * 1024];
    explicit_bzero(area, sizeof area);
}

struct ProcessedImageDeleter {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

// An 8-bit grey or RGB bitmap from LibRaw as a libvips image of its own.
std::optional<vips::VImage> bitmap_image(const ProcessedImage& image) {
    if (!image || image->type != LIBRAW_IMAGE_BITMAP || image->bits != 8 ||
        (image->colors != 1 && image->colors != 3) || image->width == 0 || image->height == 0 ||
        image->data_size != static_cast<unsigned>(image->width) * image->height * image->colors) {
        return std::nullopt;
    }
    VipsImage* copy = vips_image_new_from_memory_copy(image->data, image->data_size, image->width,
                                                      image->height, image->colors, VIPS_FORMAT_UCHAR);
    if (!copy) {
        vips_error_clear();
        return std::nullopt;
    }
    return vips::VImage(copy);
}

int long_side(const vips::VImage& image) { return std::max(image.width(), image.height()); }

// The embedded preview, when there is one that libvips reads and that is large enough.
std::optional<RawPicture> usable_preview(LibRaw& raw, std::size_t file_size, int sensor_long_side) {
    const libraw_thumbnail_t& thumbnail = raw.imgdata.thumbnail;
    // thumbOK checks that the preview's declared bytes lie in the file; unpacking
    // may replace the count with what its pixels need.
    const long long declared_bytes = thumbnail.tlength;
    if (!raw.thumbOK(static_cast<INT64>(file_size)) ||
        pixel_limit_problem(thumbnail.twidth, thumbnail.theight) || raw.unpack_thumb() != LIBRAW_SUCCESS) {
        return std::nullopt;
    }
    RawPicture picture;
    vips::VImage header;
    if (thumbnail.tformat == LIBRAW_THUMBNAIL_JPEG && thumbnail.thumb && thumbnail.tlength > 0) {
        picture.jpeg.assign(thumbnail.thumb, thumbnail.tlength);
        try {
            header = raw_image(picture, vips::VImage::option());
        } catch (const vips::VError&) {
            // A preview that does not even have a readable header: develop the sensor instead.
            vips_error_clear();
            return std::nullopt;
        }
    } else if (thumbnail.tformat == LIBRAW_THUMBNAIL_BITMAP) {
        // Uncompressed pixels that run past their declared bytes were read past the file's
        // end, into memory that LibRaw never filled.
        const int colours = thumbnail.tcolors == 1 ? 1 : 3;
        if (static_cast<long long>(thumbnail.twidth) * thumbnail.theight * colours > declared_bytes) {
            return std::nullopt;
        }
        int error = 0;
        auto bitmap = bitmap_image(ProcessedImage(raw.dcraw_make_mem_thumb(&error)));
        if (!bitmap) return std::nullopt;
        header = picture.pixels = *bitmap;
    } else {
        return std::nullopt;
    }
    if (pixel_limit_problem(header.width(), header.height()) ||
        long_side(header) * MIN_PREVIEW_SHARE < sensor_long_side) {
        return std::nullopt;
    }
    return picture;
}

std::optional<RawPicture> half_size_development(LibRaw& raw, std::size_t file_size) {
    const libraw_image_sizes_t& sizes = raw.imgdata.sizes;
    const long long sensor_pixels = static_cast<long long>(sizes.raw_width) * sizes.raw_height;
    // Every sensor pixel takes at least one bit in any of the cameras' encodings: a
    // larger declared sensor is a lie that LibRaw would allocate for before noticing.
    if (sensor_pixels <= 0 || pixel_limit_problem(sizes.raw_width, sizes.raw_height) ||
        sensor_pixels > static_cast<long long>(file_size) * 8) {
        return std::nullopt;
    }
    libraw_output_params_t& params = raw.imgdata.params;
    params.half_size = 1;
    params.use_camera_wb = 1;
    params.output_bps = 8;
    params.user_flip = 0;  // turned by turned_upright, like a preview
    if (raw.unpack() != LIBRAW_SUCCESS || raw.dcraw_process() != LIBRAW_SUCCESS) return std::nullopt;
    int error = 0;
    auto pixels = bitmap_image(ProcessedImage(raw.dcraw_make_mem_image(&error)));
    if (!pixels) return std::nullopt;
    RawPicture picture;
    picture.origin = RawPicture::Origin::half_size;
    picture.pixels = *pixels;
    return picture;
}

std::optional<RawPicture> read_opened(LibRaw& raw, std::size_t file_size) {
    const int orientation = exif_orientation(raw.imgdata.sizes.flip);
    const int sensor_long_side = std::max(raw.imgdata.sizes.width, raw.imgdata.sizes.height);
    auto picture = usable_preview(raw, file_size, sensor_long_side);
    if (!picture) picture = half_size_development(raw, file_size);
    if (picture) picture->orientation = orientation;
    return picture;
}

}  // namespace

std::optional<RawPicture> read_raw(const std::string& path) {
    if (!has_raw_extension(path) || !init_image_library()) return std::nullopt;
    // Debian's LibRaw is built with OpenMP: its loops would take every core from this one thread.
    omp_set_num_threads(1);
    try {
        // Outlives LibRaw's object, which reads from it until it is destroyed.
        const auto stream = RawFileStream::open(path, MAX_RAW_FILE_BYTES);
        if (!stream) return std::nullopt;
        const auto file_size = static_cast<std::size_t>(stream->size());
        // LibRaw's object holds large tables: on the heap, not on a worker's stack.
        auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
        raw->set_dataerror_handler(ignore_data_error, nullptr);
        raw->set_memerror_handler(quiet_memory_error, nullptr);
        raw->imgdata.params.max_raw_memory_mb = static_cast<unsigned>(MAX_RAW_FILE_BYTES >> 20);
        clear_stack_for_libraw();
        if (raw->open_datastream(stream.get()) != LIBRAW_SUCCESS) return std::nullopt;
        return read_opened(*raw, file_size);
    } catch (const vips::VError&) {
        vips_error_clear();
    } catch (const std::exception&) {
        // std::bad_alloc from LibRaw's allocations: the same failure result.
    }
    return std::nullopt;
}

vips::VImage raw_image(const RawPicture& picture, vips::VOption* options) {
    if (picture.jpeg.empty()) {
        delete options;
        return picture.pixels;
    }
    return vips::VImage::new_from_buffer(picture.jpeg.data(), picture.jpeg.size(), "", options);
}

vips::VImage turned_upright(const vips::VImage& image, int orientation) {
    if (orientation <= 1 || orientation > 8) return image;
    vips::VImage tagged = image.copy();
    tagged.set(VIPS_META_ORIENTATION, orientation);
    return tagged.autorot();
}

}  // namespace orvanta
