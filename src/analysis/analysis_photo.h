#pragma once
// A photo as the analysis reads it: decoded only as far as each step needs.
// Faces are found, and the frame's sharpest part chosen, on a frame of some
// 1200 pixels or more along its long side; focus is then judged on regions of
// the full-resolution photo. A JPEG's frame is made by libjpeg-turbo's DCT
// scaling and each region by a decode of that region only, both from the same
// bytes read once. Every other kind (PNG, TIFF, HEIC, a RAW through its largest
// embedded preview) is decoded whole as the loupe reads it, its frame shrunk
// from that and its regions cut out of it.
//
// The decoded pixels are held within the analysis' pixel budget
// (pixel_budget.h) for as long as the object lives: a JPEG reserves half its
// full pixels (its frame is a quarter or less, the rest is for regions, which
// the caller keeps within region_allowance()), any other kind all of them, as
// does a JPEG small enough to be its own frame (decoded once, regions cut from it).
//
// Any thread; one object is used on one thread.

#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/pixel_budget.h"
#include "imaging/photo_file.h"

namespace orvanta {

// The frame's long side is at least this (or the whole photo when it is smaller).
inline constexpr int ANALYSIS_FRAME_LONG_SIDE = 1200;

class AnalysisPhoto {
public:
    // The photo at `path`, with its share of `budget` reserved before anything
    // is decoded; nothing when it cannot be read or is refused (logged as the
    // readers log it).
    static std::optional<AnalysisPhoto> read(const std::string& path, PixelBudget& budget);

    // Upright 8-bit BGR.
    const cv::Mat& frame() const { return _frame; }
    // The upright photo's full size.
    PixelSize full_size() const { return _full_size; }

    // A region of the upright photo (fractions of its sides) at full
    // resolution; empty when it lies outside the photo or cannot be decoded.
    cv::Mat region(const cv::Rect2d& fraction) const;
    // Several regions, a JPEG's in one pass of its decoder; an empty list when
    // they cannot be decoded.
    std::vector<cv::Mat> regions(const std::vector<cv::Rect2d>& fractions) const;
    // How many full-resolution pixels of regions may be held at once.
    long long region_allowance() const { return _region_allowance; }

private:
    AnalysisPhoto() = default;

    PixelBudget::Reservation _reservation;
    cv::Mat _frame;
    PixelSize _full_size;
    // A JPEG's bytes and orientation, for its regions; empty for other kinds.
    std::string _jpeg;
    int _orientation = 1;
    long long _region_allowance = 0;
    // Other kinds: the whole photo.
    cv::Mat _full;
};

// The largest DCT scale denominator (8, 4, 2 or 1) that leaves a photo of
// `long_side` pixels at least ANALYSIS_FRAME_LONG_SIDE long.
int frame_denominator(int long_side);

}  // namespace orvanta
