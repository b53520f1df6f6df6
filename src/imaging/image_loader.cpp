#include "imaging/image_loader.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

#include <vips/vips8>

#include "imaging/broken_photo_tile.h"
#include <wx/image.h>

#include "imaging/exif_thumbnail.h"
#include "imaging/jpeg_full_decode.h"
#include "imaging/raw_reader.h"
#include "utils/file_operations.h"

namespace orvanta {

RgbImage::RgbImage(int width, int height, std::uint8_t* pixels)
    : _width(pixels ? width : 0), _height(pixels ? height : 0), _pixels(pixels) {}

RgbImage RgbImage::filled(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (width <= 0 || height <= 0) return {};
    const std::size_t count = static_cast<std::size_t>(width) * height;
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(count * 3));
    if (!bytes) return {};
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i * 3] = r;
        bytes[i * 3 + 1] = g;
        bytes[i * 3 + 2] = b;
    }
    return RgbImage(width, height, bytes);
}

wxImage RgbImage::release_to_wx_image() {
    if (empty()) return wxImage();
    const int width = _width;
    const int height = _height;
    _width = _height = 0;
    // wxImage frees adopted data with free(), which matches our allocation.
    return wxImage(width, height, _pixels.release(), false);
}

bool init_image_library() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        if (VIPS_INIT("orvanta") != 0) {
            vips_error_clear();
            return;
        }
        // Our pools run one decode per core; libvips' own threads would oversubscribe them.
        vips_concurrency_set(1);
        // Every photo is decoded once per request; cached operations would only pin memory.
        vips_cache_set_max(0);
        // Names are not checked against content, so a ".jpg" may hold anything: keep the
        // loaders that are not hardened for hostile files (ImageMagick, PDF, ...) out of reach.
        vips_block_untrusted_set(TRUE);
        started = true;
    });
    return started;
}

namespace {

// 8-bit sRGB with three bands, whatever the file held.
vips::VImage to_rgb8(vips::VImage image) {
    if (image.has_alpha()) image = image.extract_band(0, vips::VImage::option()->set("n", image.bands() - 1));
    if (image.interpretation() != VIPS_INTERPRETATION_sRGB || image.bands() != 3 ||
        image.format() != VIPS_FORMAT_UCHAR) {
        image = image.colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (image.bands() > 3) image = image.extract_band(0, vips::VImage::option()->set("n", 3));
    if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
    return image;
}

vips::VOption* checked_options() { return vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR); }

// Whether the size in the header of `image` (nothing decoded yet) is within the
// ceiling; logs the refusal when not.
bool within_ceiling(const vips::VImage& image, const std::string& path) {
    const auto problem = pixel_limit_problem(image.width(), image.height());
    if (problem) log_refused_photo(path, *problem);
    return !problem;
}

// The photo on its checked descriptor, its header read and nothing decoded yet;
// nothing for a picture over the ceiling. Throws as libvips does for a file it
// cannot read.
std::optional<vips::VImage> checked_image(const vips::VSource& source, const std::string& path,
                                          vips::VOption* options) {
    vips::VImage image = vips::VImage::new_from_source(source, "", options);
    if (!within_ceiling(image, path)) return std::nullopt;
    return image;
}

vips::VOption* fit_options(int size) {
    return vips::VImage::option()->set("height", size)->set("size", VIPS_SIZE_DOWN)->set("fail_on", VIPS_FAIL_ON_ERROR);
}

// A RAW's picture fitted in size x size, upright. A JPEG preview is decoded with
// shrink-on-load like any JPEG, but turned by the RAW's orientation, not its own.
vips::VImage fitted_raw(const RawPicture& picture, int size) {
    if (picture.jpeg.empty()) {
        return turned_upright(picture.pixels.thumbnail_image(size, fit_options(size)),
                              picture.orientation);
    }
    VipsBlob* blob = vips_blob_new(nullptr, picture.jpeg.data(), picture.jpeg.size());
    try {
        vips::VImage image = vips::VImage::thumbnail_buffer(
            blob, size, fit_options(size)->set("no_rotate", true)->set("option_string", "fail_on=error"));
        vips_area_unref(VIPS_AREA(blob));
        return turned_upright(image, picture.orientation);
    } catch (...) {
        vips_area_unref(VIPS_AREA(blob));
        throw;
    }
}

// The pixels of `image` as 8-bit RGB; the decode runs here. Throws as libvips does.
std::optional<RgbImage> rgb_image_of(vips::VImage image) {
    image = to_rgb8(image);
    if (image.bands() != 3 || image.format() != VIPS_FORMAT_UCHAR) return std::nullopt;
    const int width = image.width();
    const int height = image.height();
    std::size_t bytes = 0;
    // Decoding happens here, so damaged data surfaces here. Since GLib 2.46 g_malloc is
    // the system malloc, so the buffer can be adopted and later freed with free().
    auto* pixels = static_cast<std::uint8_t*>(image.write_to_memory(&bytes));
    if (bytes != static_cast<std::size_t>(width) * height * 3) {
        g_free(pixels);
        return std::nullopt;
    }
    return RgbImage(width, height, pixels);
}

// The camera's own small thumbnail scaled to fill the size x size box (enlarged
// if need be, so that the real thumbnail takes its place without a jump), upright.
std::optional<RgbImage> decode_quick(const std::string& path, int size) {
    // Only JPEGs and RAWs carry a camera thumbnail: other files are not read twice.
    if (size <= 0 || !(has_jpeg_extension(path) || has_raw_extension(path)) || !init_image_library()) return std::nullopt;
    const std::optional<ExifThumbnail> thumbnail = read_exif_thumbnail(path);
    if (!thumbnail) return std::nullopt;
    try {
        vips::VImage image = vips::VImage::new_from_buffer(thumbnail->jpeg.data(), thumbnail->jpeg.size(), "",
                                                           checked_options());
        // The reader judged the size it found in the bytes; this is the size the decoder will use.
        if (std::max(image.width(), image.height()) < MIN_QUICK_THUMBNAIL_SIDE ||
            pixel_limit_problem(image.width(), image.height(), MAX_QUICK_THUMBNAIL_PIXELS)) {
            return std::nullopt;
        }
        const double scale =
            std::min(static_cast<double>(size) / image.width(), static_cast<double>(size) / image.height());
        image = turned_upright(image.resize(scale), thumbnail->orientation);
        // Written out before the thumbnail's bytes go.
        return rgb_image_of(image);
    } catch (const vips::VError&) {
        vips_error_clear();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<RgbImage> decode_to_fit(const std::string& path, int size) {
    if (size <= 0 || !init_image_library()) return std::nullopt;
    try {
        vips::VImage image;
        // Outlives the decode below, which reads the preview's bytes.
        std::optional<RawPicture> raw;
        if (has_raw_extension(path)) {
            raw = read_raw(path);
            if (!raw) return std::nullopt;
            image = fitted_raw(*raw, size);
        } else {
            // A source, not a file name: libvips reads "[...]" at the end of a file name as loader options.
            const auto file = open_photo_file(path);
            if (!file) return std::nullopt;
            const vips::VSource source = vips::VSource::new_from_descriptor(file->fd());
            // Shrink-on-load bounds what a JPEG takes, not what other formats take, nor the time
            // a JPEG's made-up pixels take: the declared size is judged before any of them.
            if (!checked_image(source, path, checked_options())) return std::nullopt;
            // Damaged data must fail rather than decode as grey: a header that declares
            // 100000 x 100000 pixels over one row of data would otherwise be "decoded" for
            // minutes. The loader is told through the option string as well, because
            // thumbnail_source does not hand its own fail_on to it.
            image = vips::VImage::thumbnail_source(source, size,
                                                   fit_options(size)->set("option_string", "fail_on=error"));
        }
        return rgb_image_of(image);
    } catch (const vips::VError&) {
        // The message buffer is shared by all threads; it is not ours to report (failures
        // show as their result), only to keep from filling up.
        vips_error_clear();
    } catch (const std::exception&) {
        // std::bad_alloc and the like: the same failure result.
    }
    return std::nullopt;
}

// The upright photo in the loupe's layout; empty when it cannot be decoded.
FullImage full_image_from(vips::VImage image) {
    image = to_rgb8(image).bandjoin_const({255});
    const int width = image.width();
    const int height = image.height();
    std::size_t bytes = 0;
    auto* pixels = static_cast<std::uint8_t*>(image.write_to_memory(&bytes));
    if (bytes != static_cast<std::size_t>(width) * height * FullImage::BYTES_PER_PIXEL) {
        g_free(pixels);
        return {};
    }
    // Red and blue trade places: R G B A becomes B G R A.
    for (std::size_t i = 0; i < bytes; i += FullImage::BYTES_PER_PIXEL) std::swap(pixels[i], pixels[i + 2]);
    return FullImage(width, height, pixels);
}

FullImage load_full_raw(const std::string& path) {
    const auto raw = read_raw(path);
    if (!raw) return {};
    if (auto jpeg = decode_jpeg_full_bytes(raw->jpeg, raw->orientation)) return std::move(*jpeg);
    // read_raw has judged the picture's size against the ceiling.
    return full_image_from(turned_upright(raw_image(*raw, checked_options()), raw->orientation));
}

}  // namespace

RgbImage load_and_scale_image(const std::string& path, int size) {
    auto image = decode_to_fit(path, size);
    return image ? std::move(*image) : RgbImage();
}

FullImage load_full_image(const std::string& path) {
    if (!init_image_library()) return {};
    try {
        if (has_raw_extension(path)) return load_full_raw(path);
        const auto file = open_photo_file(path);
        if (!file) return {};
        const vips::VSource source = vips::VSource::new_from_descriptor(file->fd());
        const auto header = checked_image(source, path, checked_options());
        if (!header) return {};
        const int orientation =
            header->get_typeof(VIPS_META_ORIENTATION) != 0 ? header->get_int(VIPS_META_ORIENTATION) : 1;
        if (auto jpeg = decode_jpeg_full(*file, orientation)) return std::move(*jpeg);
        const bool turned = orientation > 1;
        // Read top to bottom once unless the photo has to be turned, which needs it whole.
        // Judged again: this is the header that the decode goes by.
        auto image = checked_image(
            source, path,
            checked_options()->set("access", turned ? VIPS_ACCESS_RANDOM : VIPS_ACCESS_SEQUENTIAL));
        if (!image) return {};
        return full_image_from(turned ? image->autorot() : *image);
    } catch (const vips::VError&) {
        vips_error_clear();
    } catch (const std::exception&) {
    }
    return {};
}

std::optional<PixelSize> upright_size(const std::string& path) {
    if (!init_image_library()) return std::nullopt;
    try {
        std::optional<RawPicture> raw;
        vips::VImage header;
        int orientation = 1;
        if (has_raw_extension(path)) {
            raw = read_raw(path);
            if (!raw) return std::nullopt;
            header = raw_image(*raw, vips::VImage::option());
            orientation = raw->orientation;
        } else {
            const auto file = open_photo_file(path);
            if (!file) return std::nullopt;
            header = vips::VImage::new_from_source(vips::VSource::new_from_descriptor(file->fd()), "",
                                                   vips::VImage::option());
            if (header.get_typeof(VIPS_META_ORIENTATION) != 0) orientation = header.get_int(VIPS_META_ORIENTATION);
        }
        PixelSize size{header.width(), header.height()};
        // Orientations 5 to 8 turn the photo a quarter: its sides swap.
        if (orientation >= 5) std::swap(size.width, size.height);
        if (size.width <= 0 || size.height <= 0) return std::nullopt;
        return size;
    } catch (const vips::VError&) {
        vips_error_clear();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<std::string> read_checked_photo(const std::string& path) {
    if (!init_image_library()) return std::nullopt;
    const auto file = open_photo_file(path);
    if (!file) return std::nullopt;
    // The header is judged on the bytes that will be decoded, not read from the file again.
    std::optional<std::string> bytes = file->read_all(MAX_PHOTO_FILE_BYTES);
    if (!bytes) {
        log_refused_photo(path, "it cannot be read whole, or holds more than " +
                                    std::to_string(MAX_PHOTO_FILE_BYTES >> 20) + " MB");
        return std::nullopt;
    }
    try {
        const vips::VImage header =
            vips::VImage::new_from_buffer(bytes->data(), bytes->size(), "", checked_options());
        if (within_ceiling(header, path)) return bytes;
    } catch (const vips::VError&) {
        vips_error_clear();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

RgbImage load_quick_thumbnail(const std::string& path, int size) {
    auto image = decode_quick(path, size);
    return image ? std::move(*image) : RgbImage();
}

RgbImage load_thumbnail(const std::string& path, int size) {
    auto image = decode_to_fit(path, size);
    return image ? std::move(*image) : broken_photo_tile(size);
}

}  // namespace orvanta
