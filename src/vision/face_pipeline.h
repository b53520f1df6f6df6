#pragma once
// The steps of MediaPipe's face landmarker (single-image mode) around its two
// networks: the detector's input and anchors, decoding and weighted
// non-maximum suppression, the face's region of interest, the rotated crop for
// the landmark model and the projection of its points back onto the photo.
//
// Plain functions on values; any thread. Coordinates are normalised to the
// photo (0..1 across its width and height) unless a name says pixels.

#include <array>
#include <opencv2/core/mat.hpp>
#include <vector>

namespace orvanta {

struct FaceDetection {
    float xmin = 0, ymin = 0, width = 0, height = 0;
    // Keypoint 0 is the subject's right eye, 1 the left eye, then nose, mouth, ears.
    std::array<cv::Point2f, 6> keypoints{};
    float score = 0;
};

// A rotated rectangle, normalised, rotation in radians (clockwise on screen).
struct FaceRect {
    float x_center = 0, y_center = 0, width = 0, height = 0, rotation = 0;
};

// Where the photo lies inside the detector's square input: the letterbox
// padding on each side, as fractions of that square.
struct Letterbox {
    float left = 0, top = 0, right = 0, bottom = 0;
};

constexpr int DETECTOR_SIZE = 128;
constexpr int DETECTOR_ANCHORS = 896;
constexpr int DETECTOR_VALUES = 16;  // box x, y, w, h and 6 keypoints (x, y)
constexpr float DETECTION_SCORE_THRESHOLD = 0.5f;
constexpr float SUPPRESSION_IOU = 0.3f;
constexpr float ROI_SCALE = 1.5f;

// The detector's 896 anchor centres, in the order of its outputs.
const std::vector<cv::Point2f>& face_anchors();

// The padding that centres a width x height photo in a square.
Letterbox letterbox_for(int width, int height);

// Samples the rotated pixel rectangle `rect` of an 8-bit BGR photo into a
// size x size NCHW float RGB blob: bilinear, with `border` (cv::BORDER_*) outside
// the photo, values (pixel - mean) * scale.
cv::Mat sample_rect(const cv::Mat& bgr, const FaceRect& rect_px, int size, int border, double mean,
                    double scale);

// The detector's input: the whole photo letterboxed, values 2 * pixel / 255 - 1.
cv::Mat detector_input(const cv::Mat& bgr);

// Boxes scoring at least 0.5 from the detector's raw outputs (896 x 16 and 896).
std::vector<FaceDetection> decode_detections(const float* regressors, const float* logits);

// Weighted non-maximum suppression: each group of boxes overlapping the best
// remaining one by IoU > 0.3 becomes their score-weighted mean with the best
// score. Returns at most `max_faces`, best first.
std::vector<FaceDetection> weighted_nms(std::vector<FaceDetection> detections, size_t max_faces);

// Maps a detection from the detector's square back onto the photo.
FaceDetection remove_letterbox(const FaceDetection& d, const Letterbox& box);

// The region the landmark model looks at: the box turned so that the eyes lie
// level, squared on its long side in pixels and enlarged 1.5 times.
FaceRect face_roi(const FaceDetection& d, int width, int height);

// Points of the landmark model (x, y, z in input pixels) projected onto the
// photo through the region they were cropped from.
std::vector<cv::Point3f> project_landmarks(const float* raw, int count, int input_size, const FaceRect& roi);

}  // namespace orvanta
