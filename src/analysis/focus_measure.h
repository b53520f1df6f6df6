#pragma once
// The sharpness measure of the analysis, judged where a photo is meant to be
// sharp: on the faces' eyes when there are faces, else on the sharpest part of
// the frame.
//
// The figure is how steep the region's strongest edges are for their height:
// the Laplacian's energy around them over the gradient's, on the edges that
// stand out most in the region (its top tenth by local gradient), with what the
// region's own noise adds to each taken off. A brighter, darker or flatter copy
// of the same picture scales both alike, so the figure follows focus, not
// exposure or contrast. After a light smoothing (of 1 pixel) that keeps 8-bit
// steps and JPEG blocks from counting as edges, a straight edge blurred by a
// Gaussian of `b` pixels scores 100 / sqrt(1 + b^2): 100 for a perfectly sharp
// edge, 71 at 1 pixel, 45 at 2, 32 at 3, 24 at 4. Thin lines score up to 1.7
// times an edge of the same blur. Flat regions (no edge of a few grey levels)
// score 0. It is measured on full-resolution pixels, so that a limit means one
// thing on every photo.
//
// Pure functions on plain values; any thread.

#include <opencv2/core/mat.hpp>
#include <optional>

namespace orvanta {

// The figure of a region (8-bit grey or BGR, at full resolution). Empty, flat
// or under 18 pixels on a side (the filters' reach on both sides): 0.
double focus_score(const cv::Mat& region);

// The part of `frame` (any scale) judged when no face is found: the tile of a
// grid over the frame (up to 5 x 4, tiles of 64 pixels and more) whose figure
// is the highest. In fractions of the frame's
// width and height; nothing for an empty frame.
std::optional<cv::Rect2d> sharpest_tile(const cv::Mat& frame);

// The region around both eyes of a face whose eye centres are at `left_eye` and
// `right_eye` (fractions of the photo), for a photo of `width` x `height`
// pixels: both eyes with their lids, lashes and brows. In fractions of the photo.
cv::Rect2d eye_region(const cv::Point2d& left_eye, const cv::Point2d& right_eye, int width, int height);

}  // namespace orvanta
