#include "imaging/jpeg_scaled_decode.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <memory>
#include <opencv2/core.hpp>

#include <jpeglib.h>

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
    cv::Mat pixels;
    // The rows and columns wanted, in pixels of the scaled photo.
    int left = 0, width = 0, first = 0, rows = 0;
    // The columns the decoder gives: whole blocks around the wanted ones.
    JDIMENSION crop_left = 0, crop_width = 0;
    ~Decoder() { jpeg_destroy_decompress(&info); }
};

// The rows and columns `job` wants of the stored photo at 1/denominator. The
// decode's own warnings make it fail.
std::optional<cv::Mat> decode_stored(const std::string& bytes, int denominator, Decoder& job) {
    jpeg_decompress_struct& info = job.info;
    job.failure.attach(info);
    if (setjmp(job.failure.jump)) return std::nullopt;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) return std::nullopt;
    if (pixel_limit_problem(info.image_width, info.image_height)) return std::nullopt;
    info.out_color_space = JCS_EXT_BGR;
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(denominator);
    jpeg_start_decompress(&info);
    const int full_width = static_cast<int>(info.output_width);
    const int full_height = static_cast<int>(info.output_height);
    if (job.width <= 0) job.width = full_width;
    if (job.rows <= 0) job.rows = full_height;
    job.left = std::clamp(job.left, 0, full_width - 1);
    job.width = std::clamp(job.width, 1, full_width - job.left);
    job.first = std::clamp(job.first, 0, full_height - 1);
    job.rows = std::clamp(job.rows, 1, full_height - job.first);
    // The decoder widens the columns to whole blocks; the extra ones are cut off below.
    job.crop_left = static_cast<JDIMENSION>(job.left);
    job.crop_width = static_cast<JDIMENSION>(job.width);
    if (job.width < full_width) jpeg_crop_scanline(&info, &job.crop_left, &job.crop_width);
    if (job.first > 0) jpeg_skip_scanlines(&info, static_cast<JDIMENSION>(job.first));
    job.pixels.create(job.rows, static_cast<int>(info.output_width), CV_8UC3);
    while (static_cast<int>(info.output_scanline) < job.first + job.rows) {
        JSAMPROW row = job.pixels.ptr<std::uint8_t>(static_cast<int>(info.output_scanline) - job.first);
        if (jpeg_read_scanlines(&info, &row, 1) != 1) return std::nullopt;
    }
    // The rows below are never decoded.
    jpeg_abort_decompress(&info);
    if (job.failure.warned) return std::nullopt;
    const int shift = job.left - static_cast<int>(job.crop_left);
    return job.pixels.colRange(shift, shift + job.width).clone();
}

// Rows [first, first + rows) of the stored photo, columns [left, left + width),
// at 1/denominator; `rows`/`width` of 0 mean all.
std::optional<cv::Mat> decode_stored(const std::string& bytes, int denominator, int left, int width, int first,
                                     int rows) {
    if (!looks_like_jpeg(bytes)) return std::nullopt;
    auto job = std::make_unique<Decoder>();
    job->left = left;
    job->width = width;
    job->first = first;
    job->rows = rows;
    return decode_stored(bytes, denominator, *job);
}

// Where the upright point (x, y), in fractions, lies in the stored photo.
cv::Point2d stored_point(int orientation, double x, double y) {
    switch (orientation) {
        case 2: return {1 - x, y};
        case 3: return {1 - x, 1 - y};
        case 4: return {x, 1 - y};
        case 5: return {y, x};
        case 6: return {y, 1 - x};
        case 7: return {1 - y, 1 - x};
        case 8: return {1 - y, x};
        default: return {x, y};
    }
}

}  // namespace

cv::Mat turned_upright_mat(const cv::Mat& stored, int orientation) {
    cv::Mat upright;
    switch (orientation) {
        case 2: cv::flip(stored, upright, 1); break;
        case 3: cv::rotate(stored, upright, cv::ROTATE_180); break;
        case 4: cv::flip(stored, upright, 0); break;
        case 5: cv::transpose(stored, upright); break;
        case 6: cv::rotate(stored, upright, cv::ROTATE_90_CLOCKWISE); break;
        case 7:
            cv::transpose(stored, upright);
            cv::rotate(upright, upright, cv::ROTATE_180);
            break;
        case 8: cv::rotate(stored, upright, cv::ROTATE_90_COUNTERCLOCKWISE); break;
        default: return stored;
    }
    return upright;
}

std::optional<cv::Mat> decode_jpeg_scaled(const std::string& bytes, int denominator, int orientation) {
    if (std::find(std::begin(JPEG_SCALE_DENOMINATORS), std::end(JPEG_SCALE_DENOMINATORS), denominator) ==
        std::end(JPEG_SCALE_DENOMINATORS)) {
        return std::nullopt;
    }
    auto stored = decode_stored(bytes, denominator, 0, 0, 0, 0);
    if (!stored) return std::nullopt;
    return turned_upright_mat(*stored, orientation);
}

std::optional<cv::Mat> decode_jpeg_region(const std::string& bytes, const cv::Rect2d& region, int orientation) {
    const std::optional<PixelSize> size = jpeg_declared_size(bytes);
    if (!size || size->width <= 0 || size->height <= 0) return std::nullopt;
    const cv::Point2d a = stored_point(orientation, region.x, region.y);
    const cv::Point2d b = stored_point(orientation, region.x + region.width, region.y + region.height);
    const double x0 = std::clamp(std::min(a.x, b.x), 0.0, 1.0), x1 = std::clamp(std::max(a.x, b.x), 0.0, 1.0);
    const double y0 = std::clamp(std::min(a.y, b.y), 0.0, 1.0), y1 = std::clamp(std::max(a.y, b.y), 0.0, 1.0);
    const int left = static_cast<int>(std::floor(x0 * size->width));
    const int right = static_cast<int>(std::ceil(x1 * size->width));
    const int top = static_cast<int>(std::floor(y0 * size->height));
    const int bottom = static_cast<int>(std::ceil(y1 * size->height));
    if (right <= left || bottom <= top) return std::nullopt;
    auto stored = decode_stored(bytes, 1, left, right - left, top, bottom - top);
    if (!stored) return std::nullopt;
    return turned_upright_mat(*stored, orientation);
}

}  // namespace orvanta
