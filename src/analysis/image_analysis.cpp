#include "analysis/image_analysis.h"

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>
#include <system_error>

#include "analysis/analysis_photo.h"
#include "analysis/focus_measure.h"
#include "analysis/pixel_budget.h"
#include "imaging/image_loader.h"
#include "utils/file_operations.h"
#include "utils/logger.h"
#include "utils/paths.h"

namespace orvanta {
namespace {

constexpr const char* MODEL_DOWNLOAD_URL =
    "https://storage.googleapis.com/mediapipe-models/face_landmarker/face_landmarker/float16/1/"
    "face_landmarker.task";

// Rows of the grey photo per Laplacian strip: a strip's 64-bit result stays in
// cache instead of one buffer eight times the photo's size.
constexpr int LAPLACIAN_STRIP_ROWS = 64;

EyeCheck::Started start_landmarker(const std::string& model_path, const std::string& probe_path) {
    EyeCheck::Started started;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(model_path, ec)) {
        started.error = "MediaPipe model file not found at: " + model_path +
                        ". Download 'face_landmarker.task' from " + MODEL_DOWNLOAD_URL +
                        " and place it in the 'resources' directory.";
    } else {
        started.model = EyeCheck::Model::damaged;
        try {
            FaceLandmarker landmarker = FaceLandmarker::from_bundle(model_path);
            const std::optional<std::string> problem = landmarker_health_problem(landmarker, probe_path);
            // The check ran on this thread, which analyses no photos itself:
            // the workers build networks of their own. Loading left the archive,
            // the unpacked models and the trial runs' buffers free on the heap;
            // they go back to the system rather than stay resident all session.
            landmarker.release_networks();
            malloc_trim(0);
            if (!problem) {
                started.landmarker = std::move(landmarker);
                started.model = EyeCheck::Model::available;
                return started;
            }
            started.error = "the model file " + model_path + " is damaged: " + *problem;
        } catch (const std::exception& e) {
            started.error = e.what();
        }
    }
    log().error("Could not initialize MediaPipe FaceLandmarker: " + started.error);
    return started;
}

void log_eye_failure(const std::string& path, const std::string& error) {
    log().error("Failed to process image with MediaPipe: " + path + " - " + error);
}

// The eye check on a decoded photo, with its failures logged and answered "no".
bool eyes_closed_in(const EyeCheck& eye_check, const std::string& path, const cv::Mat& bgr,
                    double ear_threshold) {
    if (!eye_check.MEDIAPIPE_AVAILABLE) return false;
    if (bgr.empty()) {
        log_eye_failure(path, "the file cannot be read as an image");
        return false;
    }
    try {
        for (double ear : mean_eye_aspect_ratios(*eye_check.face_landmarker, bgr)) {
            if (ear < ear_threshold) return true;
        }
    } catch (const std::exception& e) {
        log_eye_failure(path, e.what());
    }
    return false;
}

// One eye's ratio from the face's normalised points, in pixels of the photo.
double eye_ratio_in(const std::vector<cv::Point3f>& points, const std::array<int, 16>& indices, double width,
                    double height) {
    std::vector<cv::Point2d> pixels;
    for (int i : indices) {
        pixels.emplace_back(points[static_cast<size_t>(i)].x * width, points[static_cast<size_t>(i)].y * height);
    }
    return eye_aspect_ratio(pixels);
}

// The mean of one eye's points, normalised like them.
cv::Point2d eye_centre(const std::vector<cv::Point3f>& points, const std::array<int, 16>& indices) {
    cv::Point2d sum;
    for (int i : indices) sum += cv::Point2d(points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y);
    return sum / static_cast<double>(indices.size());
}

// PNG and JPEG have always been read by OpenCV, and their scores stay as they were;
// every other kind is read as the views read it, a RAW through its largest preview.
bool read_by_opencv(const std::string& path) { return has_jpeg_extension(path) || lowercase_ending(path) == ".png"; }

// Four workers hold four 45-megapixel photos at once; one of up to the ceiling
// (a gigabyte and more as BGR and grey) is held alone.
constexpr long long ANALYSIS_PIXEL_BUDGET = 200'000'000;

// One budget for the process: memory is the process's, whichever analysis runs.
PixelBudget& decode_budget() {
    static PixelBudget budget(ANALYSIS_PIXEL_BUDGET);
    return budget;
}

// Faces whose eyes are closer than this (full-resolution pixels) are too small
// to judge focus on: a crowd far off is judged on the frame.
// (Their eye region is then some 22 pixels high, the least focus_score measures.)
constexpr double MIN_FOCUS_EYE_DISTANCE = 24;
// Faces much smaller than the largest are passers-by in the background: the
// photo is judged on its main faces.
constexpr double MAIN_FACE_SHARE = 1.0 / 3;

// The frame's sharpest part, judged at full resolution.
double frame_focus(const AnalysisPhoto& photo) {
    const std::optional<cv::Rect2d> tile = sharpest_tile(photo.frame());
    if (!tile) return 0;
    const cv::Mat region = photo.region(*tile);
    return focus_score(region.empty() ? photo.frame() : region);
}

double eye_distance(const FaceFinding& face, PixelSize size) {
    return std::hypot((face.left_eye_x - face.right_eye_x) * size.width,
                      (face.left_eye_y - face.right_eye_y) * size.height);
}

// Measures each main face's eyes; their sharpest is the photo's figure. False
// when no face is large enough to be judged.
bool judge_on_faces(const AnalysisPhoto& photo, PhotoFindings& findings) {
    const PixelSize size = photo.full_size();
    double largest = 0;
    for (const FaceFinding& face : findings.faces) largest = std::max(largest, eye_distance(face, size));
    const double least = std::max(MIN_FOCUS_EYE_DISTANCE, largest * MAIN_FACE_SHARE);
    std::vector<FaceFinding*> judged;
    std::vector<cv::Rect2d> regions;
    double pixels = 0;
    for (FaceFinding& face : findings.faces) {
        if (eye_distance(face, size) < least) continue;
        const cv::Rect2d region = eye_region({face.left_eye_x, face.left_eye_y},
                                             {face.right_eye_x, face.right_eye_y}, size.width, size.height) &
                                  cv::Rect2d(0, 0, 1, 1);
        if (region.empty()) continue;
        judged.push_back(&face);
        regions.push_back(region);
        pixels += region.area() * size.width * size.height;
    }
    if (judged.empty()) return false;
    // All the faces' eyes in one decode when they fit in the photo's share of
    // the budget, as in any photo but a crowd's; else one face at a time.
    std::vector<cv::Mat> eyes;
    if (pixels <= static_cast<double>(photo.region_allowance())) eyes = photo.regions(regions);
    bool measured = false;
    findings.sharpness = 0;
    for (std::size_t i = 0; i < judged.size(); ++i) {
        const cv::Mat region = eyes.size() == judged.size() ? eyes[i] : photo.region(regions[i]);
        if (region.empty()) continue;
        judged[i]->sharpness = focus_score(region);
        findings.sharpness = std::max(findings.sharpness, judged[i]->sharpness);
        measured = true;
    }
    return measured;
}

}  // namespace

std::string EyeCheck::default_model_path() { return resource_path("resources/face_landmarker.task"); }

EyeCheck::EyeCheck(const std::string& model_path, const std::string& probe_path)
    : EyeCheck(start_landmarker(model_path, probe_path)) {
    // The analysis runs the checks on four workers of its own; OpenCV threads on
    // top of them would only compete for the same cores.
    cv::setNumThreads(1);
}

EyeCheck::EyeCheck(Started started)
    : face_landmarker(std::move(started.landmarker)),
      MEDIAPIPE_AVAILABLE(face_landmarker.has_value()),
      model(started.model),
      error(std::move(started.error)) {}

cv::Mat read_photo_for_analysis(const std::string& image_path) {
    if (read_by_opencv(image_path)) {
        // OpenCV would open any name it is given, a FIFO too, and allocate for whatever
        // size the header declares: it gets the bytes of a checked file instead.
        const std::optional<std::string> bytes = read_checked_photo(image_path);
        if (!bytes || bytes->empty()) return {};
        return cv::imdecode(
            cv::Mat(1, static_cast<int>(bytes->size()), CV_8UC1, const_cast<char*>(bytes->data())),
            cv::IMREAD_COLOR);
    }
    const FullImage full = load_full_image(image_path);
    if (full.empty()) return {};
    cv::Mat bgr;
    cv::cvtColor(cv::Mat(full.height(), full.width(), CV_8UC4, const_cast<std::uint8_t*>(full.data()),
                         static_cast<std::size_t>(full.stride())),
                 bgr, cv::COLOR_BGRA2BGR);
    return bgr;
}

double laplacian_variance(const cv::Mat& bgr) {
    if (bgr.empty()) return 0.0;
    cv::Mat grey;
    if (bgr.channels() == 1) {
        grey = bgr;
    } else {
        cv::cvtColor(bgr, grey, bgr.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    }
    // A strip is a view into the whole grey photo, so the Laplacian reads the real
    // neighbouring rows and borders only at the photo's edges: the values are
    // those of one Laplacian over the whole photo. They are whole numbers, so
    // the sums below are exact in any order.
    double sum = 0.0, squares = 0.0;
    cv::Mat laplacian;
    for (int y = 0; y < grey.rows; y += LAPLACIAN_STRIP_ROWS) {
        cv::Laplacian(grey.rowRange(y, std::min(y + LAPLACIAN_STRIP_ROWS, grey.rows)), laplacian, CV_64F);
        sum += cv::sum(laplacian)[0];
        squares += laplacian.dot(laplacian);
    }
    const double count = static_cast<double>(grey.total());
    const double mean = sum / count;
    return squares / count - mean * mean;
}

bool is_blurry(const std::string& image_path, double threshold) {
    const std::optional<AnalysisPhoto> photo = AnalysisPhoto::read(image_path, decode_budget());
    if (!photo) {
        log().warn("Could not read image for blur check: " + image_path);
        return false;
    }
    return frame_focus(*photo) < threshold;
}

double eye_aspect_ratio(const std::vector<cv::Point2d>& eye) {
    if (eye.size() < 16) throw std::invalid_argument("an eye needs 16 points");
    const double corners = cv::norm(eye[0] - eye[8]);
    if (corners == 0.0) return std::numeric_limits<double>::quiet_NaN();
    return (cv::norm(eye[13] - eye[3]) + cv::norm(eye[11] - eye[5])) / (2.0 * corners);
}

std::vector<double> mean_eye_aspect_ratios(const FaceLandmarker& landmarker, const cv::Mat& bgr) {
    std::vector<double> ratios;
    for (const FaceFinding& face : face_findings(landmarker, bgr)) ratios.push_back(face.mean_eye());
    return ratios;
}

bool are_eyes_closed(const EyeCheck& eye_check, const std::string& image_path, double ear_threshold) {
    if (!eye_check.MEDIAPIPE_AVAILABLE) return false;
    std::optional<AnalysisPhoto> photo;
    try {
        photo = AnalysisPhoto::read(image_path, decode_budget());
    } catch (const std::exception& e) {
        log_eye_failure(image_path, e.what());
        return false;
    }
    return eyes_closed_in(eye_check, image_path, photo ? photo->frame() : cv::Mat(), ear_threshold);
}

std::vector<FaceFinding> face_findings(const FaceLandmarker& landmarker, const cv::Mat& bgr) {
    const double width = bgr.cols, height = bgr.rows;
    std::vector<FaceFinding> faces;
    for (const auto& face : landmarker.detect(bgr)) {
        const FaceDetection& box = face.detection;
        const cv::Point2d left = eye_centre(face.points, LEFT_EYE_IDXS), right = eye_centre(face.points, RIGHT_EYE_IDXS);
        faces.push_back({box.xmin, box.ymin, box.width, box.height,
                         eye_ratio_in(face.points, LEFT_EYE_IDXS, width, height),
                         eye_ratio_in(face.points, RIGHT_EYE_IDXS, width, height), left.x, left.y, right.x, right.y});
    }
    return faces;
}

std::optional<PhotoFindings> analyse_photo(const EyeCheck& eye_check, const std::string& image_path) {
    const std::optional<FileStamp> stamp = stamp_of(image_path);
    const std::optional<AnalysisPhoto> photo = AnalysisPhoto::read(image_path, decode_budget());
    if (!stamp || !photo) {
        log().warn("Could not read image for blur check: " + image_path);
        if (eye_check.MEDIAPIPE_AVAILABLE) log_eye_failure(image_path, "the file cannot be read as an image");
        return std::nullopt;
    }
    PhotoFindings findings;
    findings.stamp = *stamp;
    if (eye_check.MEDIAPIPE_AVAILABLE) {
        try {
            findings.faces = face_findings(*eye_check.face_landmarker, photo->frame());
            findings.eyes_checked = true;
        } catch (const std::exception& e) {
            log_eye_failure(image_path, e.what());
        }
    }
    findings.focus_on_faces = judge_on_faces(*photo, findings);
    if (!findings.focus_on_faces) findings.sharpness = frame_focus(*photo);
    return findings;
}

bool needs_review(const EyeCheck& eye_check, const std::string& image_path, const AnalysisLimits& limits) {
    const std::optional<PhotoFindings> findings = analyse_photo(eye_check, image_path);
    return findings && review_reasons(*findings, limits).any();
}

}  // namespace orvanta
