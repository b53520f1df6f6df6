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

// A photo decoded for the checks with its share of the budget, held until the
// checks are done with it.
struct HeldPhoto {
    PixelBudget::Reservation reservation;
    cv::Mat bgr;
};

HeldPhoto read_held_photo(const std::string& path) {
    HeldPhoto held;
    // The header is read (and a refusal logged) once here; what it refuses is not read again.
    const std::optional<PixelSize> size = upright_size(path);
    if (!size) return held;
    // A photo over the ceiling is refused without a decode: it needs no share.
    if (!pixel_limit_problem(size->width, size->height)) {
        held.reservation = decode_budget().reserve(static_cast<long long>(size->width) * size->height);
    }
    held.bgr = read_photo_for_analysis(path);
    return held;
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
    const HeldPhoto photo = read_held_photo(image_path);
    const cv::Mat& bgr = photo.bgr;
    if (bgr.empty()) {
        log().warn("Could not read image for blur check: " + image_path);
        return false;
    }
    return laplacian_variance(bgr) < threshold;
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
    HeldPhoto photo;
    try {
        photo = read_held_photo(image_path);
    } catch (const std::exception& e) {
        log_eye_failure(image_path, e.what());
        return false;
    }
    return eyes_closed_in(eye_check, image_path, photo.bgr, ear_threshold);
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
    const HeldPhoto photo = read_held_photo(image_path);
    const cv::Mat& bgr = photo.bgr;
    if (!stamp || bgr.empty()) {
        log().warn("Could not read image for blur check: " + image_path);
        if (eye_check.MEDIAPIPE_AVAILABLE) log_eye_failure(image_path, "the file cannot be read as an image");
        return std::nullopt;
    }
    PhotoFindings findings;
    findings.stamp = *stamp;
    findings.sharpness = laplacian_variance(bgr);
    if (!eye_check.MEDIAPIPE_AVAILABLE) return findings;
    try {
        findings.faces = face_findings(*eye_check.face_landmarker, bgr);
        findings.eyes_checked = true;
    } catch (const std::exception& e) {
        log_eye_failure(image_path, e.what());
    }
    return findings;
}

bool needs_review(const EyeCheck& eye_check, const std::string& image_path, const AnalysisLimits& limits) {
    const std::optional<PhotoFindings> findings = analyse_photo(eye_check, image_path);
    return findings && review_reasons(*findings, limits).any();
}

}  // namespace orvanta
