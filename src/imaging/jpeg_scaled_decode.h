#pragma once
// The analysis' JPEG reads: the whole photo at a fraction of its size, made by
// libjpeg-turbo's DCT scaling (1/2, 1/4, 1/8: the decoder skips most of the
// inverse transform instead of shrinking afterwards), and one region of it at
// full resolution, where the decoder leaves out the columns outside the region
// (jpeg_crop_scanline) and the rows above it (jpeg_skip_scanlines) and stops
// below it; or several regions in one such pass. Both give 8-bit BGR, upright per the EXIF orientation.
//
// Anything out of the ordinary (not a JPEG, CMYK, a warning from the decoder, a
// declared size over MAX_PHOTO_PIXELS) gives nothing: the caller falls back to
// its general reader. Any thread; each call has its own decoder and reads only
// the bytes it is given.

#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>
#include <vector>

#include "imaging/photo_file.h"

namespace orvanta {

// The sizes libjpeg-turbo's DCT scaling can make: full size divided by 1, 2, 4 or 8.
inline constexpr int JPEG_SCALE_DENOMINATORS[] = {1, 2, 4, 8};

// The photo at 1/`denominator` of its size (sides rounded up), upright per the
// EXIF `orientation` (1 to 8). `denominator` is one of JPEG_SCALE_DENOMINATORS.
std::optional<cv::Mat> decode_jpeg_scaled(const std::string& bytes, int denominator, int orientation);

// A region of the upright photo at full resolution. `region` is in fractions
// of the upright photo's width and height (clipped to the photo); the pixels
// returned cover it exactly, rounded out to whole pixels. Nothing for a region
// that is empty after clipping.
std::optional<cv::Mat> decode_jpeg_region(const std::string& bytes, const cv::Rect2d& region,
                                          int orientation);

// Several regions at once, in one pass of the decoder over the rows from the
// first region's top to the last one's bottom: their pixels in their order.
// Nothing when any region is empty after clipping.
std::optional<std::vector<cv::Mat>> decode_jpeg_regions(const std::string& bytes,
                                                        const std::vector<cv::Rect2d>& regions,
                                                        int orientation);

// `stored` turned upright per the EXIF `orientation` (1 to 8; anything else
// leaves it as it is). Shares no pixels with `stored` unless nothing was turned.
cv::Mat turned_upright_mat(const cv::Mat& stored, int orientation);

}  // namespace orvanta
