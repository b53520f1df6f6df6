/*
 * Turns photos into network inputs and raw network outputs back into faces and points placed on
 * the photo. A photo goes through one of the detector_input overloads, the network's values
 * through decode_detections, and the boxes through remove_letterbox and weighted_nms; face_roi
 * then gives the region that sample_rect crops for the mesh, and project_landmarks carries the
 * mesh points back. Each way of building a detector input has its own Letterbox function, and the
 * two must agree on where the photo lies in the input, or boxes land in the wrong place. The
 * functions keep no state between calls except the two detector specs, which are built on first
 * use and then only read.
 */
#include "vision/face_pipeline.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/dnn/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/tflite_net.h"

namespace orvanta {
namespace {

float iou(const FaceDetection& a, const FaceDetection& b) {
    const float left = std::max(a.xmin, b.xmin), right = std::min(a.xmin + a.width, b.xmin + b.width);
    const float top = std::max(a.ymin, b.ymin), bottom = std::min(a.ymin + a.height, b.ymin + b.height);
    // Boxes that only touch count as apart. A box of zero width or height gives 0 even against
    // itself, which weighted_nms has to allow for.
    if (right <= left || bottom <= top) return 0.0f;
    const float overlap = (right - left) * (bottom - top);
    const float together = a.width * a.height + b.width * b.height - overlap;
    return together > 0.0f ? overlap / together : 0.0f;
}

// An angle in [-pi, pi).
float normalize_radians(float angle) {
    const float two_pi = 2.0f * std::numbers::pi_v<float>;
    // Subtracts whole turns: 3/2 pi gives floor(2.5 pi / 2 pi) = 1 turn, so the result is -pi/2.
    return angle - two_pi * std::floor((angle + std::numbers::pi_v<float>) / two_pi);
}

// The order (grid, row, column, then anchors of one cell) is the order in which decode_detections
// pairs anchors with the network's values, so it must not change. Anchors of one cell share its
// centre: cell 0 of 16 gives 0.5 / 16 = 0.03125.
std::vector<cv::Point2f> make_anchors(const std::vector<AnchorGrid>& grids) {
    std::vector<cv::Point2f> anchors;
    for (const AnchorGrid grid : grids) {
        const float cells = static_cast<float>(grid.cells);
        for (int y = 0; y < grid.cells; ++y)
            for (int x = 0; x < grid.cells; ++x)
                for (int a = 0; a < grid.per_cell; ++a) anchors.emplace_back((x + 0.5f) / cells, (y + 0.5f) / cells);
    }
    return anchors;
}

}  // namespace

// The anchors are made from the member grids, because the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so grids must stay declared before
// anchors.
DetectorSpec::DetectorSpec(int size, std::vector<AnchorGrid> anchor_grids, float threshold, int wide)
    : input_size(size),
      grids(std::move(anchor_grids)),
      score_threshold(threshold),
      wide_stride(wide),
      anchors(make_anchors(grids)) {}

const DetectorSpec& short_range_detector() {
    // 16 * 16 * 2 + 8 * 8 * 6 = 896 anchors, a number the model's outputs are checked against. The
    // last 0 means that this detector has no wide run.
    static const DetectorSpec spec(128, {{16, 2}, {8, 6}}, 0.5f, 0);
    return spec;
}

const DetectorSpec& full_range_detector() {
    // 48 * 48 = 2304 anchors. The wide stride of 4 gives the same grid at the normal size, as 192
    // / 4 = 48.
    static const DetectorSpec spec(192, {{48, 1}}, 0.5f, 4);
    return spec;
}

// The bars are fractions of the square's side and equal on opposite sides, as the centred square
// of detector_input(bgr, size) makes them. A photo of 4000 x 3000 has no bars left and right and
// (1 - 0.75) / 2 = 0.125 above and below.
Letterbox letterbox_for(int width, int height) {
    const float side = static_cast<float>(std::max(width, height));
    const float horizontal = (1.0f - static_cast<float>(width) / side) / 2.0f;
    const float vertical = (1.0f - static_cast<float>(height) / side) / 2.0f;
    return Letterbox{horizontal, vertical, horizontal, vertical};
}

WidePass wide_pass(int width, int height, int input_size) {
    const int long_side = std::max(width, height);
    // A face of SMALL_FACE_FRACTION of the long side comes out SMALL_FACE_PIXELS large; the limit
    // of 1 keeps small photos from being enlarged.
    const double scale = std::min(1.0, static_cast<double>(SMALL_FACE_PIXELS / (SMALL_FACE_FRACTION * long_side)));
    // An empty pass tells the caller to use the ordinary run, since the wide one would show the
    // detector no more detail.
    if (long_side * scale <= input_size) return {};
    const cv::Size reduced(std::max(1, static_cast<int>(std::lround(width * scale))),
                           std::max(1, static_cast<int>(std::lround(height * scale))));
    // The input is rounded up, not down, so the reduced photo fits whole and the rest is padding.
    auto round_up = [](int side) { return (side + WIDE_INPUT_MULTIPLE - 1) / WIDE_INPUT_MULTIPLE * WIDE_INPUT_MULTIPLE; };
    return {reduced, cv::Size(round_up(reduced.width), round_up(reduced.height))};
}

cv::Mat detector_input(const cv::Mat& reduced, const WidePass& pass) {
    cv::Mat canvas;
    // Padding goes only to the right and bottom, so the photo keeps its origin at (0, 0);
    // wide_letterbox relies on this.
    cv::copyMakeBorder(reduced, canvas, 0, pass.input.height - reduced.rows, 0, pass.input.width - reduced.cols,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
    // Maps pixel values 0 to 255 onto -1 to 1, so the black padding enters the network as -1.
    return cv::dnn::blobFromImage(canvas, 2.0 / 255.0, cv::Size(), cv::Scalar::all(127.5), /*swapRB=*/true,
                                  /*crop=*/false);
}

Letterbox wide_letterbox(const WidePass& pass) {
    return Letterbox{0.0f, 0.0f, 1.0f - static_cast<float>(pass.reduced.width) / pass.input.width,
                     1.0f - static_cast<float>(pass.reduced.height) / pass.input.height};
}

bool is_second_look_candidate(const FaceDetection& candidate, const WidePass& pass) {
    // The candidate is normalised to the photo, so this is its longer side in pixels of the
    // reduced photo, the size at which the wide run saw it.
    const float face = std::max(candidate.width * static_cast<float>(pass.reduced.width),
                                candidate.height * static_cast<float>(pass.reduced.height));
    return face > 0.0f && face <= SECOND_LOOK_FACE_PIXELS;
}

cv::Rect second_look_window(const FaceDetection& candidate, int width, int height, int input_size) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float face = std::max(candidate.width * w, candidate.height * h);
    // Once the window is scaled to input_size, the face's longer side measures
    // SECOND_LOOK_FACE_PIXELS, whatever its size on the photo.
    const int side = std::max(1, static_cast<int>(std::lround(face * static_cast<float>(input_size) / SECOND_LOOK_FACE_PIXELS)));
    const float cx = (candidate.xmin + candidate.width / 2) * w, cy = (candidate.ymin + candidate.height / 2) * h;
    // The window may reach past the photo's edges, even to negative coordinates; detector_input
    // fills those parts with black.
    return {static_cast<int>(std::lround(cx - side / 2.0f)), static_cast<int>(std::lround(cy - side / 2.0f)), side, side};
}

// Margins are negative where the photo goes on beyond the window. With x = 100, side 200 and a
// photo 1000 wide, left is -0.5 and right is -3.5, so remove_letterbox divides by 5: x = 0.5 in
// the window becomes (0.5 + 0.5) / 5 = 0.2, which is pixel 200.
Letterbox window_letterbox(const cv::Rect& window, int width, int height) {
    const float side = static_cast<float>(window.width);
    return Letterbox{-window.x / side, -window.y / side, (window.x + window.width - width) / side,
                     (window.y + window.height - height) / side};
}

// Uses the same limit as weighted_nms, so two boxes are one face here exactly when one would
// absorb the other there.
bool same_face(const FaceDetection& a, const FaceDetection& b) { return iou(a, b) > SUPPRESSION_IOU; }

cv::Mat shrink(const cv::Mat& bgr, cv::Size size) {
    const int width = bgr.cols, height = bgr.rows;
    // Sums of up to 257 values of 255 fit 16 bits.
    constexpr int MOST_ROWS = 257;
    // The loop below needs three 8-bit channels, at least one photo pixel per output pixel (or
    // count would be 0), and row sums that fit 16 bits: 257 * 255 = 65535. Other requests go to
    // OpenCV.
    if (bgr.type() != CV_8UC3 || size.width < 1 || size.height < 1 || size.width > width || size.height > height ||
        (height + size.height - 1) / size.height > MOST_ROWS) {
        cv::Mat result;
        cv::resize(bgr, result, size, 0, 0, cv::INTER_AREA);
        return result;
    }
    // Output pixel (x, y) averages the photo's columns [x * W / w, (x + 1) * W / w)
    // and rows likewise: each row of the photo is added up once, as a whole
    // row, into the sums of its output row.
    std::vector<int> first_column(static_cast<size_t>(size.width) + 1);
    for (int x = 0; x <= size.width; ++x) {
        // The extra last entry is the photo's width, so each output column ends where the next
        // begins. Width 10 reduced to 4 gives 0, 2, 5, 7, 10. The product is taken in 64 bits so
        // that it cannot overflow an int.
        first_column[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * width / size.width);
    }
    const size_t values = static_cast<size_t>(width) * 3;
    std::vector<uint16_t> sums(values);
    cv::Mat result(size, CV_8UC3);
    for (int y = 0; y < size.height; ++y) {
        const int top = static_cast<int>(static_cast<int64_t>(y) * height / size.height);
        const int bottom = static_cast<int>(static_cast<int64_t>(y + 1) * height / size.height);
        std::fill(sums.begin(), sums.end(), uint16_t{0});
        for (int row = top; row < bottom; ++row) {
            const uint8_t* pixels = bgr.ptr<uint8_t>(row);
            for (size_t i = 0; i < values; ++i) sums[i] = static_cast<uint16_t>(sums[i] + pixels[i]);
        }
        const uint32_t rows = static_cast<uint32_t>(bottom - top);
        uint8_t* out = result.ptr<uint8_t>(y);
        for (int x = 0; x < size.width; ++x) {
            const int from = first_column[static_cast<size_t>(x)], to = first_column[static_cast<size_t>(x) + 1];
            uint32_t b = 0, g = 0, r = 0;
            for (int c = from; c < to; ++c) {
                b += sums[3 * static_cast<size_t>(c)];
                g += sums[3 * static_cast<size_t>(c) + 1];
                r += sums[3 * static_cast<size_t>(c) + 2];
            }
            const uint32_t count = rows * static_cast<uint32_t>(to - from);
            // Adding half the count rounds to the nearest value: a sum of 7 over 4 pixels gives (7
            // + 2) / 4 = 2, where plain division would give 1.
            out[3 * x] = static_cast<uint8_t>((b + count / 2) / count);
            out[3 * x + 1] = static_cast<uint8_t>((g + count / 2) / count);
            out[3 * x + 2] = static_cast<uint8_t>((r + count / 2) / count);
        }
    }
    return result;
}

// The rectangle is in photo pixels, not normalised. A blob value is (pixel - mean) * scale, with
// the channels swapped from BGR to RGB.
cv::Mat sample_rect(const cv::Mat& bgr, const FaceRect& r, int size, int border, double mean, double scale) {
    // Output pixel (u, v) shows the photo at centre + R * ((u/size - 0.5) * w, (v/size - 0.5) * h):
    // the rectangle's corners go to the output's corners.
    const double c = std::cos(r.rotation), s = std::sin(r.rotation);
    const double w = r.width, h = r.height, n = size;
    const cv::Matx23d map(c * w / n, -s * h / n, r.x_center - 0.5 * (c * w - s * h), s * w / n, c * h / n,
                          r.y_center - 0.5 * (s * w + c * h));
    cv::Mat crop;
    // WARP_INVERSE_MAP says that the matrix already leads from output to photo; without it OpenCV
    // would invert the matrix first.
    cv::warpAffine(bgr, crop, map, cv::Size(size, size), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, border,
                   cv::Scalar::all(0));
    return cv::dnn::blobFromImage(crop, scale, cv::Size(), cv::Scalar::all(mean), /*swapRB=*/true,
                                  /*crop=*/false);
}

cv::Mat detector_input(const cv::Mat& bgr, int size) {
    const float side = static_cast<float>(std::max(bgr.cols, bgr.rows));
    // A square as long as the photo's longer side, centred on the photo, shows all of it without
    // distortion.
    const FaceRect square{bgr.cols / 2.0f, bgr.rows / 2.0f, side, side, 0.0f};
    return sample_rect(bgr, square, size, cv::BORDER_CONSTANT, 127.5, 2.0 / 255.0);
}

cv::Mat detector_input(const cv::Mat& bgr, const cv::Rect& window, int size) {
    // Only the part on the photo can be cut out, as OpenCV refuses a region reaching outside the
    // image. The borders then restore the window's full size, so its scale and position still
    // match window_letterbox.
    const cv::Rect inside = window & cv::Rect(0, 0, bgr.cols, bgr.rows);
    cv::Mat square, input;
    if (inside.empty()) {
        square = cv::Mat(size, size, CV_8UC3, cv::Scalar::all(0));
    } else {
        cv::copyMakeBorder(bgr(inside), square, inside.y - window.y, window.br().y - inside.br().y,
                           inside.x - window.x, window.br().x - inside.br().x, cv::BORDER_CONSTANT,
                           cv::Scalar::all(0));
    }
    // Area averaging avoids aliasing when the window is reduced; a window that is enlarged is
    // interpolated.
    cv::resize(square, input, cv::Size(size, size), 0, 0, window.width > size ? cv::INTER_AREA : cv::INTER_LINEAR);
    return cv::dnn::blobFromImage(input, 2.0 / 255.0, cv::Size(), cv::Scalar::all(127.5), /*swapRB=*/true,
                                  /*crop=*/false);
}

std::vector<FaceDetection> decode_detections(const DetectorSpec& spec, const float* regressors,
                                             const float* logits) {
    return decode_detections(spec.anchors, cv::Size(spec.input_size, spec.input_size), spec.score_threshold,
                             regressors, logits);
}

// One anchor per cell in row order, as make_anchors gives for a grid with one per cell, but for
// inputs that need not be square. The stride must not be 0.
std::vector<cv::Point2f> grid_anchors(cv::Size input, int stride) {
    const int columns = input.width / stride, rows = input.height / stride;
    std::vector<cv::Point2f> anchors;
    anchors.reserve(static_cast<size_t>(columns) * static_cast<size_t>(rows));
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            anchors.emplace_back((x + 0.5f) / static_cast<float>(columns), (y + 0.5f) / static_cast<float>(rows));
    return anchors;
}

std::vector<FaceDetection> decode_detections(const std::vector<cv::Point2f>& anchors, cv::Size input,
                                             float score_threshold, const float* regressors, const float* logits) {
    const float sx = static_cast<float>(input.width), sy = static_cast<float>(input.height);
    std::vector<FaceDetection> result;
    for (size_t i = 0; i < anchors.size(); ++i) {
        const float score = sigmoid(logits[i]);
        if (score < score_threshold) continue;
        const float* raw = regressors + i * DETECTOR_VALUES;
        const cv::Point2f anchor = anchors[i];
        // The network gives offsets from the anchor in input pixels. With an input 192 wide, an
        // offset of 19.2 from an anchor at 0.5 gives a centre of 0.6; a raw width of 38.4 gives
        // 0.2, so xmin is 0.5.
        const float x_center = raw[0] / sx + anchor.x, y_center = raw[1] / sy + anchor.y;
        const float w = raw[2] / sx, h = raw[3] / sy;
        FaceDetection d{x_center - w / 2, y_center - h / 2, w, h, {}, score};
        for (size_t k = 0; k < d.keypoints.size(); ++k) {
            // Values 4 to 15 are x, y pairs of six keypoints, relative to the same anchor as the
            // box.
            d.keypoints[k] = {raw[4 + 2 * k] / sx + anchor.x, raw[5 + 2 * k] / sy + anchor.y};
        }
        result.push_back(d);
    }
    return result;
}

// Takes the best box left, replaces it by the score-weighted mean of the boxes overlapping it, and
// repeats with the others. Boxes at 0.10 (score 0.9) and 0.16 (score 0.6) merge to (0.09 + 0.096)
// / 1.5 = 0.124. The merged face keeps the best box's score.
std::vector<FaceDetection> weighted_nms(std::vector<FaceDetection> remaining, size_t max_faces) {
    // The stable sort keeps equal scores in the order given, so the result does not vary between
    // runs.
    std::stable_sort(remaining.begin(), remaining.end(),
                     [](const FaceDetection& a, const FaceDetection& b) { return a.score > b.score; });
    std::vector<FaceDetection> result;
    while (!remaining.empty() && result.size() < max_faces) {
        const FaceDetection best = remaining.front();
        std::vector<FaceDetection> rest;
        FaceDetection merged = best;
        float total = 0, xmin = 0, ymin = 0, xmax = 0, ymax = 0;
        std::array<cv::Point2f, 6> keypoints{};
        for (const auto& d : remaining) {
            // Overlap is measured against the best box, not the growing mean, so a chain of
            // overlapping boxes cannot pull the face away. The best box itself takes part, unless
            // it has no area.
            if (iou(d, best) <= SUPPRESSION_IOU) {
                rest.push_back(d);
                continue;
            }
            total += d.score;
            xmin += d.xmin * d.score;
            ymin += d.ymin * d.score;
            xmax += (d.xmin + d.width) * d.score;
            ymax += (d.ymin + d.height) * d.score;
            for (size_t k = 0; k < keypoints.size(); ++k) keypoints[k] += d.keypoints[k] * d.score;
        }
        if (total > 0) {
            merged.xmin = xmin / total;
            merged.ymin = ymin / total;
            merged.width = (xmax - xmin) / total;
            merged.height = (ymax - ymin) / total;
            for (size_t k = 0; k < keypoints.size(); ++k) merged.keypoints[k] = keypoints[k] / total;
        }
        result.push_back(merged);
        // A box that overlaps nothing, not even itself (zero area), would repeat for ever.
        if (rest.size() == remaining.size()) break;
        // The rest is still sorted, so its front is again the best box.
        remaining = std::move(rest);
    }
    return result;
}

FaceDetection remove_letterbox(const FaceDetection& d, const Letterbox& box) {
    // The shares of the input's width and height that the photo fills. With bars of 0.125 above
    // and below, sy is 0.75 and y = 0.125 maps to 0, the photo's top edge.
    const float sx = 1.0f - box.left - box.right, sy = 1.0f - box.top - box.bottom;
    FaceDetection out = d;
    out.xmin = (d.xmin - box.left) / sx;
    out.ymin = (d.ymin - box.top) / sy;
    out.width = d.width / sx;
    out.height = d.height / sy;
    for (size_t k = 0; k < d.keypoints.size(); ++k) {
        out.keypoints[k] = {(d.keypoints[k].x - box.left) / sx, (d.keypoints[k].y - box.top) / sy};
    }
    return out;
}

FaceRect face_roi(const FaceDetection& d, int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const cv::Point2f right_eye = d.keypoints[0], left_eye = d.keypoints[1];
    // The eye distances are taken in pixels, as normalised ones distort angles on a photo that is
    // not square: 0.1 across and 0.1 down on 2000 x 1000 is 200 by 100 pixels, about 27 degrees
    // and not 45. Level eyes give 0.
    const float rotation =
        normalize_radians(0.0f - std::atan2(-(left_eye.y - right_eye.y) * h, (left_eye.x - right_eye.x) * w));
    // The region is square in pixels, so its normalised width and height differ unless the photo
    // is square. project_landmarks depends on this.
    const float long_side = std::max(d.width * w, d.height * h);
    return FaceRect{d.xmin + d.width / 2, d.ymin + d.height / 2, long_side / w * ROI_SCALE,
                    long_side / h * ROI_SCALE, rotation};
}

FaceRect landmarks_roi(const std::vector<cv::Point3f>& points, int width, int height) {
    // Point 263 is read below, so at least 264 points are needed; fewer give an empty region.
    if (points.size() < 264) return {};
    FaceDetection box;
    float xmin = 1e9f, ymin = 1e9f, xmax = -1e9f, ymax = -1e9f;
    for (const auto& p : points) {
        xmin = std::min(xmin, p.x), xmax = std::max(xmax, p.x);
        ymin = std::min(ymin, p.y), ymax = std::max(ymax, p.y);
    }
    box.xmin = xmin, box.ymin = ymin, box.width = xmax - xmin, box.height = ymax - ymin;
    // Points 33 and 263 stand in for the two eye keypoints from which face_roi takes the rotation.
    box.keypoints[0] = {points[33].x, points[33].y};
    box.keypoints[1] = {points[263].x, points[263].y};
    return face_roi(box, width, height);
}

// Reverses the crop of sample_rect, but in normalised units. Rotating before scaling by width and
// height is right only because the region is square in pixels. With input size 256, raw x = 192
// gives dx = 0.25; in an unrotated region centred at 0.5 and 0.4 wide, that is x = 0.6.
std::vector<cv::Point3f> project_landmarks(const float* raw, int count, int input_size, const FaceRect& roi) {
    const float c = std::cos(roi.rotation), s = std::sin(roi.rotation), n = static_cast<float>(input_size);
    std::vector<cv::Point3f> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float dx = raw[3 * i] / n - 0.5f, dy = raw[3 * i + 1] / n - 0.5f, z = raw[3 * i + 2] / n;
        points.emplace_back(roi.x_center + roi.width * (c * dx - s * dy),
                            roi.y_center + roi.height * (s * dx + c * dy), z * roi.width);
    }
    return points;
}

}  // namespace orvanta
