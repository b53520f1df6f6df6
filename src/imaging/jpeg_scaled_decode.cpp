/*
 * Decodes a JPEG held in memory with libjpeg-turbo into upright BGR matrices, either the whole
 * photo at a reduced scale or chosen regions at full size. Regions arrive as fractions of the
 * upright photo, are mapped back to the stored, unturned photo, and are cut out in one pass over
 * its rows; each result is turned upright last. Both ways meet in decode_stored, whose state sits
 * in a heap-allocated Decoder because a libjpeg error leaves by longjmp. Failure at any step gives
 * nothing rather than partial pixels.
 */
#include "imaging/jpeg_scaled_decode.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "imaging/exif_thumbnail.h"
#include "imaging/jpeg_failure.h"

namespace orvanta {

namespace {

bool looks_like_jpeg(const std::string& bytes) {
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
           static_cast<unsigned char>(bytes[1]) == 0xD8 && static_cast<unsigned char>(bytes[2]) == 0xFF;
}

// Everything the decode allocates lives outside the jumps' frame: it is freed
// however the decode ends.
struct Decoder {
    jpeg_decompress_struct info{};
    JpegFailure failure{};
    // The regions wanted of the stored photo at the decode's scale (none: all
    // of it), and their pixels as they are decoded.
    std::vector<cv::Rect> wanted;
    std::vector<cv::Mat> pixels;
    // One decoded row: whole blocks around the columns wanted.
    std::vector<std::uint8_t> row;
    // Set to the columns asked for, then moved by jpeg_crop_scanline to the block boundary it can
    // start at, so crop_left may end up left of the first region.
    JDIMENSION crop_left = 0, crop_width = 0;
    int top = 0, bottom = 0;
    // Also runs when the decode failed before the decompressor was created: the zeroed info has no
    // memory manager, and libjpeg then frees nothing.
    ~Decoder() { jpeg_destroy_decompress(&info); }
};

// Decodes the rows from the first region's top to the last one's bottom, only
// across the columns some region needs, in one pass: each row is copied into
// the regions it crosses. The decode's own warnings make it fail.
bool decode_stored(const std::string& bytes, int denominator, Decoder& job) {
    jpeg_decompress_struct& info = job.info;
    // Comes before jpeg_create_decompress, which can itself report an error and needs the handlers
    // in place.
    job.failure.attach(info);
    if (setjmp(job.failure.jump)) return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return false;
    // Checked between header and start, because jpeg_start_decompress allocates working memory
    // according to the photo's size.
    if (pixel_limit_problem(info.image_width, info.image_height)) return false;
    info.out_color_space = JCS_EXT_BGR;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(denominator);
    jpeg_start_decompress(&info);
    const cv::Rect whole(0, 0, static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (job.wanted.empty()) job.wanted.push_back(whole);
    cv::Rect all;
    for (cv::Rect& rect : job.wanted) {
        rect &= whole;
        if (rect.empty()) return false;
        // The bounding box of the regions, gaps included: regions at columns 0 to 99 and 900 to
        // 999 make every row decode 1000 columns.
        all = all.empty() ? rect : (all | rect);
        job.pixels.emplace_back(rect.size(), CV_8UC3);
    }
    job.crop_left = static_cast<JDIMENSION>(all.x);
    job.crop_width = static_cast<JDIMENSION>(all.width);
    if (all.width < whole.width) jpeg_crop_scanline(&info, &job.crop_left, &job.crop_width);
    job.top = all.y;
    job.bottom = all.y + all.height;
    // Skipped rows still advance output_scanline, so y below stays a row number of the whole
    // photo.
    if (job.top > 0) jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(job.top));
    // Sized after the crop, which changes output_width to the widened column range.
    job.row.resize(static_cast<std::size_t>(info.output_width) * 3);
    while (static_cast<int>(info.output_scanline) < job.bottom) {
        const int y = static_cast<int>(info.output_scanline);
        JSAMPROW row = job.row.data();
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return false;
        for (std::size_t i = 0; i < job.wanted.size(); ++i) {
            const cv::Rect& rect = job.wanted[i];
            if (y < rect.y || y >= rect.y + rect.height) continue;
            // With a region at x = 100 and 16-pixel blocks, the row starts at column 96, so the
            // copy begins (100 - 96) * 3 = 12 bytes in.
            const std::size_t from = static_cast<std::size_t>(rect.x - static_cast<int>(job.crop_left)) * 3;
            std::copy_n(job.row.data() + from, static_cast<std::size_t>(rect.width) * 3,
                        job.pixels[i].ptr<std::uint8_t>(y - rect.y));
        }
    }
    // The rows below are never decoded.
    jpeg_abort_decompress(&info);
    // A warning fails the decode even though every wanted row was filled, since the rows may hold
    // made-up pixels.
    return !job.failure.warned;
}

// The regions `wanted` (stored pixels at 1/denominator; none: the whole photo).
std::optional<std::vector<cv::Mat>> decode_stored(const std::string& bytes, int denominator,
                                                  std::vector<cv::Rect> wanted) {
    if (!looks_like_jpeg(bytes)) return std::nullopt;
    auto job = std::make_unique<Decoder>();
    job->wanted = std::move(wanted);
    if (!decode_stored(bytes, denominator, *job)) return std::nullopt;
    return std::move(job->pixels);
}

// Where the upright point (x, y), in fractions, lies in the stored photo.
cv::Point2d stored_point(int orientation, double x, double y) {
    // The inverse of turned_upright_mat. For orientation 6 the upright top left (0, 0) gives (0,
    // 1), the stored bottom left, which a clockwise quarter turn brings to the top left.
    switch (orientation) {
        case 2:
            return {1 - x, y};
        case 3:
            return {1 - x, 1 - y};
        case 4:
            return {x, 1 - y};
        case 5:
            return {y, x};
        case 6:
            return {y, 1 - x};
        case 7:
            return {1 - y, 1 - x};
        case 8:
            return {1 - y, x};
        default:
            return {x, y};
    }
}

}  // namespace

cv::Mat turned_upright_mat(const cv::Mat& stored, int orientation) {
    cv::Mat upright;
    switch (orientation) {
        case 2:
            cv::flip(stored, upright, 1);
            break;
        case 3:
            cv::rotate(stored, upright, cv::ROTATE_180);
            break;
        case 4:
            cv::flip(stored, upright, 0);
            break;
        case 5:
            cv::transpose(stored, upright);
            break;
        case 6:
            cv::rotate(stored, upright, cv::ROTATE_90_CLOCKWISE);
            break;
        case 7:
            cv::transpose(stored, upright);
            cv::rotate(upright, upright, cv::ROTATE_180);
            break;
        case 8:
            cv::rotate(stored, upright, cv::ROTATE_90_COUNTERCLOCKWISE);
            break;
        default:
            // Shares its pixels with `stored`; the other cases fill a new matrix.
            return stored;
    }
    return upright;
}

std::optional<cv::Mat> decode_jpeg_scaled(const std::string& bytes, int denominator, int orientation) {
    if (std::find(std::begin(JPEG_SCALE_DENOMINATORS), std::end(JPEG_SCALE_DENOMINATORS), denominator) ==
        std::end(JPEG_SCALE_DENOMINATORS)) {
        return std::nullopt;
    }
    // An empty list asks for the whole photo, so exactly one matrix comes back.
    auto stored = decode_stored(bytes, denominator, {});
    if (!stored) return std::nullopt;
    return turned_upright_mat(stored->front(), orientation);
}

std::optional<std::vector<cv::Mat>> decode_jpeg_regions(const std::string& bytes,
                                                        const std::vector<cv::Rect2d>& regions,
                                                        int orientation) {
    const std::optional<PixelSize> size = jpeg_declared_size(bytes);
    // No regions is refused here because decode_stored would take an empty list as the whole
    // photo.
    if (!size || size->width <= 0 || size->height <= 0 || regions.empty()) return std::nullopt;
    std::vector<cv::Rect> wanted;
    for (const cv::Rect2d& region : regions) {
        // Turning can swap opposite corners, hence the min and max below. Orientation 6, stored
        // 4000 x 3000, region x 0.25, y 0.5, sides 0.25: corners (0.5, 0.75) and (0.75, 0.5) give
        // columns 2000 to 3000 and rows 1500 to 2250.
        const cv::Point2d a = stored_point(orientation, region.x, region.y);
        const cv::Point2d b = stored_point(orientation, region.x + region.width, region.y + region.height);
        const double x0 = std::clamp(std::min(a.x, b.x), 0.0, 1.0),
                     x1 = std::clamp(std::max(a.x, b.x), 0.0, 1.0);
        const double y0 = std::clamp(std::min(a.y, b.y), 0.0, 1.0),
                     y1 = std::clamp(std::max(a.y, b.y), 0.0, 1.0);
        // Rounded outwards so that partly covered pixels are included: 10.2 to 12.1 becomes 10 to
        // 13.
        const int left = static_cast<int>(std::floor(x0 * size->width));
        const int right = static_cast<int>(std::ceil(x1 * size->width));
        const int top = static_cast<int>(std::floor(y0 * size->height));
        const int bottom = static_cast<int>(std::ceil(y1 * size->height));
        // One empty region fails the whole call, which keeps results in step with `regions` by
        // index.
        if (right <= left || bottom <= top) return std::nullopt;
        wanted.emplace_back(left, top, right - left, bottom - top);
    }
    auto stored = decode_stored(bytes, 1, std::move(wanted));
    if (!stored) return std::nullopt;
    for (cv::Mat& pixels : *stored) pixels = turned_upright_mat(pixels, orientation);
    return stored;
}

std::optional<cv::Mat> decode_jpeg_region(const std::string& bytes, const cv::Rect2d& region,
                                          int orientation) {
    auto decoded = decode_jpeg_regions(bytes, {region}, orientation);
    if (!decoded) return std::nullopt;
    return std::move(decoded->front());
}

}  // namespace orvanta
