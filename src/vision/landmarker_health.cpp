/*
 * Runs the landmarker on the probe photo, insists on one face, then measures both eyes in pixels
 * and compares each ratio with the expected one. The first check that fails returns its own
 * message.
 */
#include "vision/landmarker_health.h"

#include <cmath>
#include <cstdio>
#include <opencv2/imgcodecs.hpp>

#include "analysis/image_analysis.h"
#include "utils/paths.h"

namespace orvanta {
namespace {

double ratio_of(const FaceLandmarks& face, const std::array<int, 16>& indices, const cv::Mat& photo) {
    std::vector<cv::Point2d> pixels;
    for (int i : indices) {
        // at() throws if the face has fewer points than the index needs.
        const cv::Point3f p = face.points.at(static_cast<size_t>(i));
        // x and y are normalised by different lengths, so on a photo that is not square the ratio
        // would be distorted without scaling back to pixels.
        pixels.emplace_back(p.x * photo.cols, p.y * photo.rows);
    }
    return eye_aspect_ratio(pixels);
}

bool near_expected(double ratio) {
    // Accepts about 0.24 to 0.40; a NaN or infinite ratio counts as a failure.
    return std::isfinite(ratio) && std::abs(ratio - PROBE_EYE_RATIO) <= PROBE_EYE_TOLERANCE;
}

}  // namespace

std::string default_probe_path() { return resource_path("resources/eye_check_probe.png"); }

std::optional<std::string> landmarker_health_problem(const FaceLandmarker& landmarker,
                                                     const std::string& probe_path) {
    const cv::Mat probe = cv::imread(probe_path, cv::IMREAD_COLOR);
    if (probe.empty()) return "the probe photo " + probe_path + " cannot be read";
    const auto faces = landmarker.detect(probe);
    if (faces.size() != 1) {
        return "the face models find " + std::to_string(faces.size()) + " faces on the probe photo, not 1";
    }
    const double left = ratio_of(faces[0], LEFT_EYE_IDXS, probe);
    const double right = ratio_of(faces[0], RIGHT_EYE_IDXS, probe);
    if (near_expected(left) && near_expected(right)) return std::nullopt;
    char text[160];
    // snprintf cuts the text to fit the buffer, however long the ratios print.
    std::snprintf(text, sizeof text,
                  "the face models give eye aspect ratios %.3f and %.3f on the probe photo, expected %.2f +- %.2f",
                  left, right, PROBE_EYE_RATIO, PROBE_EYE_TOLERANCE);
    return std::string(text);
}

}  // namespace orvanta
