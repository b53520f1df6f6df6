/*
 * Loads a photo for analysis and cuts full-resolution regions from it, along two paths that read()
 * settles once. On one, only a reduced frame is decoded and the JPEG bytes are kept; on the other,
 * the whole photo stays in _full. regions() tells them apart by whether _full is empty, so read()
 * must fill either _full or _jpeg before it returns a photo. Fractions refer to the upright photo
 * on both paths.
 */
#include "analysis/analysis_photo.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vips/vips8>

#include "analysis/image_analysis.h"
#include "imaging/exif_thumbnail.h"
#include "imaging/image_loader.h"
#include "imaging/jpeg_scaled_decode.h"
#include "utils/file_operations.h"

namespace orvanta {

namespace {

// The EXIF orientation of a JPEG held in memory, from its header alone.
int jpeg_orientation(const std::string& bytes) {
    try {
        const vips::VImage header = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
        // get_typeof gives 0 for an absent field, and get_int would throw on one, so a JPEG
        // without the tag counts as upright (1).
        return header.get_typeof(VIPS_META_ORIENTATION) != 0 ? header.get_int(VIPS_META_ORIENTATION) : 1;
    } catch (const vips::VError&) {
        // libvips gathers its messages in a shared error buffer; left there, this one would show
        // up in a later, unrelated error.
        vips_error_clear();
        return 1;
    }
}

PixelSize upright(PixelSize stored, int orientation) {
    // Orientations 5 to 8 include a quarter turn: 4000x3000 stored with orientation 6 is 3000x4000
    // upright.
    if (orientation >= 5 && orientation <= 8) std::swap(stored.width, stored.height);
    return stored;
}

// Rounds outwards so that partly covered pixels are kept: x 0.1 and width 0.25 of 1001 pixels run
// from 100 to 351. Clamping leaves a region wholly outside with no width or height, which
// regions() tests for.
cv::Rect pixels_of(const cv::Rect2d& fraction, PixelSize size) {
    const int x0 = std::clamp(static_cast<int>(std::floor(fraction.x * size.width)), 0, size.width);
    const int y0 = std::clamp(static_cast<int>(std::floor(fraction.y * size.height)), 0, size.height);
    const int x1 =
        std::clamp(static_cast<int>(std::ceil((fraction.x + fraction.width) * size.width)), 0, size.width);
    const int y1 =
        std::clamp(static_cast<int>(std::ceil((fraction.y + fraction.height) * size.height)), 0, size.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

int frame_denominator(int long_side) {
    for (const int denominator : {8, 4, 2}) {
        // Division rounds up, as a scaled decode does: 9593 gives 1200 at 8, while 9592 gives 1199
        // and falls to 4.
        if ((long_side + denominator - 1) / denominator >= ANALYSIS_FRAME_LONG_SIDE) return denominator;
    }
    return 1;
}

std::optional<AnalysisPhoto> AnalysisPhoto::read(const std::string& path, PixelBudget& budget) {
    AnalysisPhoto photo;
    if (has_jpeg_extension(path)) {
        std::optional<std::string> bytes = read_checked_photo(path);
        if (!bytes || bytes->empty()) return std::nullopt;
        if (const std::optional<PixelSize> stored = jpeg_declared_size(*bytes)) {
            const long long pixels = static_cast<long long>(stored->width) * stored->height;
            const int denominator = frame_denominator(std::max(stored->width, stored->height));
            // A photo small enough to be its own frame is held whole, its regions cut from it.
            photo._reservation = budget.reserve(denominator == 1 ? pixels : pixels / 2);
            photo._orientation = jpeg_orientation(*bytes);
            if (auto frame = decode_jpeg_scaled(*bytes, denominator, photo._orientation)) {
                photo._frame = std::move(*frame);
                photo._full_size = upright(*stored, photo._orientation);
                if (denominator == 1) {
                    // Both Mats share one pixel buffer, so writing to either changes both.
                    photo._full = photo._frame;
                    photo._region_allowance = pixels;
                } else {
                    photo._jpeg = std::move(*bytes);
                    // For 6000x4000, half is 12 million pixels; the 1500x1000 frame takes 1.5
                    // million and leaves 10.5 million.
                    photo._region_allowance = pixels / 2 - static_cast<long long>(photo._frame.total());
                }
                return photo;
            }
            // Out of the ordinary for the fast decoder: read whole as before.
            photo._reservation = {};
        }
    }
    const std::optional<PixelSize> size = upright_size(path);
    if (!size) return std::nullopt;
    // A photo over the ceiling is refused without a decode: it needs no share.
    if (!pixel_limit_problem(size->width, size->height)) {
        photo._reservation = budget.reserve(static_cast<long long>(size->width) * size->height);
    }
    photo._full = read_photo_for_analysis(path);
    if (photo._full.empty()) return std::nullopt;
    photo._full_size = {photo._full.cols, photo._full.rows};
    photo._region_allowance = static_cast<long long>(photo._full.total());
    const int long_side = std::max(photo._full.cols, photo._full.rows);
    const double shrink = static_cast<double>(frame_denominator(long_side));
    if (shrink > 1) {
        // Rounding up matches frame_denominator(); rounding down could leave the frame a pixel
        // short of its minimum.
        cv::resize(photo._full, photo._frame,
                   {static_cast<int>(std::ceil(photo._full.cols / shrink)),
                    static_cast<int>(std::ceil(photo._full.rows / shrink))},
                   0, 0, cv::INTER_AREA);
    } else {
        photo._frame = photo._full;
    }
    return photo;
}

cv::Mat AnalysisPhoto::region(const cv::Rect2d& fraction) const {
    std::vector<cv::Mat> one = regions({fraction});
    return one.empty() ? cv::Mat() : std::move(one.front());
}

std::vector<cv::Mat> AnalysisPhoto::regions(const std::vector<cv::Rect2d>& fractions) const {
    std::vector<cv::Rect2d> exact;
    std::vector<cv::Mat> cut;
    for (const cv::Rect2d& fraction : fractions) {
        const cv::Rect pixels = pixels_of(fraction, _full_size);
        // One empty region voids the whole list, so results always pair with the fractions by
        // index.
        if (pixels.empty()) return {};
        // A view into _full, not a copy: it keeps the whole photo's pixels alive while held.
        if (!_full.empty()) cut.push_back(_full(pixels));
        // Asked in whole pixels, so that the decode and the pixels here agree.
        exact.emplace_back(static_cast<double>(pixels.x) / _full_size.width,
                           static_cast<double>(pixels.y) / _full_size.height,
                           static_cast<double>(pixels.width) / _full_size.width,
                           static_cast<double>(pixels.height) / _full_size.height);
    }
    if (!_full.empty() || exact.empty()) return cut;
    std::optional<std::vector<cv::Mat>> decoded = decode_jpeg_regions(_jpeg, exact, _orientation);
    return decoded ? std::move(*decoded) : std::vector<cv::Mat>{};
}

}  // namespace orvanta
