#pragma once
// The two image checks of the photo analysis: focus (focus_measure.h, on the
// faces' eyes or the frame's sharpest part) and closed eyes (eye aspect ratio
// on the face landmarker's points). Each photo is decoded only as far as each
// step needs (analysis_photo.h).
//
// Threads: every operation may run on any thread, several at once; the analysis
// runs them on its pool of workers. They write only to the log. EyeCheck is
// made once at start-up (before the main window) and is immutable afterwards;
// each worker thread that uses it gets its own networks (see FaceLandmarker).

#include <array>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/findings.h"
#include "vision/face_landmarker.h"
#include "vision/landmarker_health.h"

namespace orvanta {

// Face mesh indices around each eye. Positions 0 and 8 are the corners,
// 1 to 7 follow one eyelid, 9 to 15 come back along the other.
inline constexpr std::array<int, 16> LEFT_EYE_IDXS = {362, 382, 381, 380, 374, 373, 390, 249,
                                                      263, 466, 388, 387, 386, 385, 384, 398};
inline constexpr std::array<int, 16> RIGHT_EYE_IDXS = {33,  7,   163, 144, 145, 153, 154, 155,
                                                       133, 173, 157, 158, 159, 160, 161, 246};

inline constexpr double BLUR_THRESHOLD = AnalysisLimits{}.blur;
inline constexpr double EYE_THRESHOLD = AnalysisLimits{}.eye;

// The start-up state of the eye check.
class EyeCheck {
public:
    // resources/face_landmarker.task, found through resource_path.
    static std::string default_model_path();

    // Creates the face landmarker from the bundle and checks it once on the probe
    // face shipped with the program (landmarker_health.h): models that load but
    // find no face there, or eye ratios far from the known ones, are damaged. On
    // failure logs "Could not initialize MediaPipe FaceLandmarker: {error}" and
    // leaves the landmarker absent; a missing file gives the "model file not
    // found" error, anything else counts as a damaged model.
    // Also makes OpenCV run each call on its calling thread (process-wide): the
    // analysis workers are the parallelism. Call before any worker starts.
    explicit EyeCheck(const std::string& model_path = default_model_path(),
                      const std::string& probe_path = default_probe_path());

    enum class Model { available, missing, damaged };
    struct Started {
        std::optional<FaceLandmarker> landmarker;
        Model model = Model::missing;
        std::string error;
    };

    const std::optional<FaceLandmarker> face_landmarker;  // absent when creation failed
    const bool MEDIAPIPE_AVAILABLE;                       // the landmarker is there
    const Model model;                                    // and if not, why
    const std::string error;                              // why it is not, else empty

private:
    explicit EyeCheck(Started started);
};

// Reads a photo for the checks: 8-bit BGR at full resolution, upright (EXIF
// orientation applied). PNG and JPEG are decoded by OpenCV from the bytes of a
// file that passed the views' checks (read_checked_photo: a regular file, at
// most MAX_PHOTO_PIXELS declared); every other kind by the loupe's reader
// (load_full_image), so a RAW is checked on its largest embedded preview, or its
// half-size development without one. Empty when the file cannot be read or is
// refused (the refusal logged with its reason).
cv::Mat read_photo_for_analysis(const std::string& image_path);

// Population variance of the Laplacian (CV_64F, default aperture and border) of
// the photo's grey version. Empty image: 0. The former sharpness figure, which
// followed exposure and judged the whole frame; kept as the benchmarks' anchor.
double laplacian_variance(const cv::Mat& bgr);

// True when the focus figure of the frame's sharpest part (no faces looked
// for) is below `threshold`; exactly the threshold is sharp. An unreadable file
// logs a warning and is not blurry. Throws only on unexpected failures (out of
// memory); the caller logs those. This check, the eye check and analyse_photo
// hold the decoded pixels within the analysis' pixel budget (pixel_budget.h):
// with large photos, fewer of them are decoded at once, and each waits for its share.
bool is_blurry(const std::string& image_path, double threshold = BLUR_THRESHOLD);

// (|p2-p6| + |p3-p5|) / (2 |p1-p4|) over one eye's 16 points in *_EYE_IDXS
// order: p1, p4 = positions 0, 8; (p2, p6) = (13, 3); (p3, p5) = (11, 5).
// Fewer than 16 points throw std::invalid_argument; coinciding corners give NaN,
// which counts as open.
double eye_aspect_ratio(const std::vector<cv::Point2d>& eye_landmarks);

// The mean of both eyes' ratios for each face found, in the landmarker's order.
std::vector<double> mean_eye_aspect_ratios(const FaceLandmarker& landmarker, const cv::Mat& bgr);

// True when some face (of at most DEFAULT_MAX_FACES) has a mean eye aspect ratio below
// `ear_threshold`. False when the eye check is unavailable, and (with the
// "Failed to process image with MediaPipe" error logged) when the photo cannot
// be read or processed.
bool are_eyes_closed(const EyeCheck& eye_check, const std::string& image_path,
                     double ear_threshold = EYE_THRESHOLD);

// Every face the landmarker finds with its box (pixels) and both eyes' ratios.
std::vector<FaceFinding> face_findings(const FaceLandmarker& landmarker, const cv::Mat& bgr);

// One photo's check as the analysis runs it: the file's stamp (taken before
// reading, so that a change during the check makes the findings stale) and,
// when the eye check is available, every face found on the frame, with its
// eyes' focus figure; the photo's sharpness is that of its sharpest main face
// (faces a third the size of the largest or more, eyes at least 24 pixels
// apart), else of the frame's sharpest part. Every figure is kept, also on a
// blurry photo, so that any limit can be applied later.
// Nothing when the file cannot be read (the blur check's warning is logged); an
// eye check that fails logs the eye check's error and leaves eyes_checked false.
// Throws like is_blurry.
std::optional<PhotoFindings> analyse_photo(const EyeCheck& eye_check, const std::string& image_path);

// analyse_photo judged by the given limits: marked when blurry or when some
// face's eyes are closed.
bool needs_review(const EyeCheck& eye_check, const std::string& image_path,
                  const AnalysisLimits& limits = AnalysisLimits{});

}  // namespace orvanta
