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

// One grid of anchors: cells x cells over the detector's input, `per_cell`
// anchors at each cell's centre.
struct AnchorGrid {
    int cells = 0, per_cell = 0;
};

// What sets one of MediaPipe's face detectors apart: its square input, its
// anchors in the order of its outputs (grid by grid, then rows, columns, anchors;
// all of fixed size, so only centres matter) and the least score it keeps.
// Both detectors give DETECTOR_VALUES values per anchor, in input pixels.
struct DetectorSpec {
    int input_size = 0;
    std::vector<AnchorGrid> grids;
    float score_threshold = 0.5f;
    // Above 0: the detector also runs wide (see wide_pass), where its anchors are
    // one per cell of this many input pixels.
    int wide_stride = 0;
    std::vector<cv::Point2f> anchors;  // normalised centres, from the grids

    DetectorSpec(int input_size, std::vector<AnchorGrid> grids, float score_threshold, int wide_stride);
};

constexpr int DETECTOR_VALUES = 16;  // box x, y, w, h and 6 keypoints (x, y)
constexpr float SUPPRESSION_IOU = 0.3f;
constexpr float ROI_SCALE = 1.5f;

// The short-range detector: 128 x 128, a 16 x 16 grid of 2 anchors per cell
// (stride 8) and an 8 x 8 grid of 6 (the three stride-16 layers); 896 anchors.
const DetectorSpec& short_range_detector();
// The full-range detector: 192 x 192, one 48 x 48 grid of 1 anchor per cell
// (stride 4); 2304 anchors; also run wide.
const DetectorSpec& full_range_detector();

// The padding that centres a width x height photo in a square.
Letterbox letterbox_for(int width, int height);

// On the whole photo at its 192-pixel input the full-range detector misses
// faces below about 16 of its pixels, 8 % of the photo's long side. So where
// the photo is larger than that input, it runs instead on the whole photo
// shrunk only so far that a face of 3 % of the long side spans 18 pixels: one
// run of the network at that size (it is fully convolutional), which costs
// about the pixels it reads, where overlapping tiles of its own input size
// read many of them twice and pay its fixed cost per tile. Faces that large
// score from near 0.5 up; those below get a second look (below). Larger faces
// than the wide run sees well are the short-range detector's.
constexpr float SMALL_FACE_FRACTION = 0.03f;
constexpr float SMALL_FACE_PIXELS = 18.0f;
// The sides of the wide input are multiples of this: the network's largest
// stride, so that its upsampled layers meet the layers they are added to.
constexpr int WIDE_INPUT_MULTIPLE = 32;

// The wide run: the photo shrunk to `reduced` (never enlarged) at the top left
// of an `input`-sized canvas, black to its right and below. None (empty sizes)
// when the photo is no larger than the detector's own input, which the
// whole-photo run then sees at full size.
struct WidePass {
    cv::Size reduced;
    cv::Size input;
    bool empty() const { return input.empty(); }
};
WidePass wide_pass(int width, int height, int input_size);

// The wide run's input: the reduced photo as an NCHW blob of pass.input,
// values 2 * pixel / 255 - 1 (black -1 outside the photo).
cv::Mat detector_input(const cv::Mat& reduced, const WidePass& pass);

// Where the reduced photo lies in the wide input.
Letterbox wide_letterbox(const WidePass& pass);

// A face that the wide run scores at least WIDE_CANDIDATE_SCORE but below the
// detector's threshold gets a second look: the detector on a window of the
// photo centred on the face, brought to SECOND_LOOK_INPUT pixels, so large
// that the face spans SECOND_LOOK_FACE_PIXELS there (second_look_window). Small faces score
// unevenly in one run, by where they fall on the network's 4-pixel grid and by
// their neighbours, and closed eyes lower the score; centred and at a size the
// detector sees best, a face scores as a face. It is kept when that look finds
// it (same_face) at the detector's threshold. Only faces no larger than that
// in the wide input are looked at again (is_second_look_candidate): larger ones
// are the whole-photo runs' to find. At most MOST_SECOND_LOOKS a photo, the
// best candidates first, none for a face found already.
constexpr float WIDE_CANDIDATE_SCORE = 0.2f;
constexpr float SECOND_LOOK_FACE_PIXELS = 40.0f;
// Smaller than the full-range detector's own 192 pixels: a quarter of the work
// of a look there, for a group photo's many candidates, with the face amid
// more than its own width of surroundings all the same.
constexpr int SECOND_LOOK_INPUT = 96;
constexpr size_t MOST_SECOND_LOOKS = 20;

// Whether a wide run's detection, normalised to the photo, is small enough in
// the wide input for a second look.
bool is_second_look_candidate(const FaceDetection& candidate, const WidePass& pass);

// The square window of a width x height photo, in its pixels, centred on a
// detection normalised to it, in which the detection's box spans
// SECOND_LOOK_FACE_PIXELS of input_size.
cv::Rect second_look_window(const FaceDetection& candidate, int width, int height, int input_size);

// Where a width x height image lies relative to a square window on it (in its
// pixels): negative padding where the image reaches beyond the window.
Letterbox window_letterbox(const cv::Rect& window, int width, int height);

// Whether two detections are one face by the suppression's rule (IoU > 0.3).
bool same_face(const FaceDetection& a, const FaceDetection& b);

// The photo shrunk to `size` (no larger than it) by area averaging, each output
// pixel the mean of the whole photo pixels of its cell, in one pass over the
// photo with no image in between: on a 24-megapixel photo this reads the
// photo once, where OpenCV's halving steps read it and write a quarter of it,
// and its general area averaging is slower still.
cv::Mat shrink(const cv::Mat& bgr, cv::Size size);

// Samples the rotated pixel rectangle `rect` of an 8-bit BGR photo into a
// size x size NCHW float RGB blob: bilinear, with `border` (cv::BORDER_*) outside
// the photo, values (pixel - mean) * scale.
cv::Mat sample_rect(const cv::Mat& bgr, const FaceRect& rect_px, int size, int border, double mean,
                    double scale);

// A detector's input: the whole photo letterboxed into size x size, values
// 2 * pixel / 255 - 1.
cv::Mat detector_input(const cv::Mat& bgr, int size);

// The same for a square window of `bgr` (in its pixels), black outside it,
// shrunk by area averaging (or enlarged bilinearly) to size x size.
cv::Mat detector_input(const cv::Mat& bgr, const cv::Rect& window, int size);

// The boxes scoring at least the spec's threshold from a detector's raw outputs
// (anchors x 16 values, and one logit per anchor), normalised to its input square.
std::vector<FaceDetection> decode_detections(const DetectorSpec& spec, const float* regressors,
                                             const float* logits);

// The anchors of a wide input: one per stride x stride cell, rows then columns,
// normalised to the input.
std::vector<cv::Point2f> grid_anchors(cv::Size input, int stride);

// The same decoding for any input: values in input pixels, boxes normalised to it.
std::vector<FaceDetection> decode_detections(const std::vector<cv::Point2f>& anchors, cv::Size input,
                                             float score_threshold, const float* regressors, const float* logits);

// Weighted non-maximum suppression: each group of boxes overlapping the best
// remaining one by IoU > 0.3 becomes their score-weighted mean with the best
// score. Returns at most `max_faces`, best first.
std::vector<FaceDetection> weighted_nms(std::vector<FaceDetection> detections, size_t max_faces);

// Maps a detection from the detector's square back onto the photo.
FaceDetection remove_letterbox(const FaceDetection& d, const Letterbox& box);

// The region the landmark model looks at: the box turned so that the eyes lie
// level, squared on its long side in pixels and enlarged 1.5 times.
FaceRect face_roi(const FaceDetection& d, int width, int height);

// The region the landmark model looks at, from its own points of a first look:
// their bounding box, turned so that the outer eye corners (33, 263) lie level,
// squared on its long side in pixels and enlarged 1.5 times.
FaceRect landmarks_roi(const std::vector<cv::Point3f>& points, int width, int height);

// Points of the landmark model (x, y, z in input pixels) projected onto the
// photo through the region they were cropped from.
std::vector<cv::Point3f> project_landmarks(const float* raw, int count, int input_size, const FaceRect& roi);

}  // namespace orvanta
