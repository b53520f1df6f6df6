// The focus check on real photos: judged on the faces' eyes when there are
// faces, on the frame's sharpest part otherwise, and following focus rather
// than exposure or contrast. The photos are made here with OpenCV from real
// ones (tests/data and ../shared/faces), or by the set-up's focus script.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/focus_measure.h"
#include "analysis/image_analysis.h"
#include "face_model_files.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

std::string focus_photo(const std::string& name) { return std::string(ORVANTA_TEST_DATA) + "/" + name; }

const EyeCheck& focus_eye_check() {
    static const EyeCheck check(face_bundle_path());
    return check;
}

// A real face of ../shared/faces; empty (the test skips, or fails in CI) when the folder is missing.
std::string shared_face(const std::string& name) {
    const fs::path path = fs::path(ORVANTA_SOURCE_ROOT) / ".." / "shared" / "faces" / name;
    return fs::exists(path) ? path.string() : std::string();
}

#define REQUIRE_SHARED_FACE(path)                                                                  \
    if ((path).empty()) {                                                                          \
        if (std::getenv("CI")) FAIL() << "../shared/faces is missing beside the project checkout"; \
        GTEST_SKIP() << "../shared/faces is missing beside the project checkout";                  \
    }

PhotoFindings analysed(const std::string& path) {
    const auto findings = analyse_photo(focus_eye_check(), path);
    if (!findings) ADD_FAILURE() << "cannot analyse " << path;
    return findings.value_or(PhotoFindings{});
}

// `photo` with its face (the landmarker's box, widened to take in the hair)
// sharp and the rest defocused, or the other way round; feathered between.
cv::Mat refocused(const cv::Mat& photo, const FaceFinding& face, bool face_sharp, double blur) {
    cv::Mat mask(photo.size(), CV_32F, cv::Scalar(0));
    const cv::Point centre(static_cast<int>((face.x + face.width / 2) * photo.cols),
                           static_cast<int>((face.y + face.height / 2) * photo.rows));
    const cv::Size axes(static_cast<int>(face.width * photo.cols * 0.8),
                        static_cast<int>(face.height * photo.rows));
    cv::ellipse(mask, centre, axes, 0, 0, 360, cv::Scalar(1), cv::FILLED);
    cv::GaussianBlur(mask, mask, {0, 0}, axes.width / 8.0);
    if (!face_sharp) mask = 1 - mask;
    cv::Mat sharp, soft;
    photo.convertTo(sharp, CV_32FC3);
    cv::GaussianBlur(sharp, soft, {0, 0}, blur);
    cv::Mat weights;
    cv::merge(std::vector<cv::Mat>{mask, mask, mask}, weights);
    cv::Mat mixed = sharp.mul(weights) + soft.mul(cv::Scalar::all(1) - weights), out;
    mixed.convertTo(out, CV_8UC3);
    return out;
}

std::string written(const fs::path& dir, const std::string& name, const cv::Mat& photo) {
    const std::string path = (dir / name).string();
    cv::imwrite(path, photo, {cv::IMWRITE_JPEG_QUALITY, 92});
    return path;
}

// The same scene exposed `ev` stops more (in linear light, clipped as a
// sensor clips) and with its contrast around mid-grey times `contrast`.
cv::Mat exposed(const cv::Mat& photo, double ev, double contrast) {
    cv::Mat values;
    photo.convertTo(values, CV_32FC3, 1.0 / 255);
    cv::pow(values, 2.2, values);
    values *= std::pow(2.0, ev);
    cv::min(values, 1.0, values);
    cv::pow(values, 1 / 2.2, values);
    values = (values - 0.5) * contrast + 0.5;
    cv::Mat out;
    values.convertTo(out, CV_8UC3, 255);
    return out;
}

}  // namespace

// The two faults of the whole frame's figure, on real faces: a portrait taken
// wide open (the face sharp, the rest soft) is sharp, and a missed focus (the
// face soft, the rest sharp) is flagged with its own reason.
TEST(FocusCheck, AWideOpenPortraitIsSharpAndAMissedFocusIsNot) {
    const TempDir dir("focus_portraits");
    struct Case {
        std::string path;
        bool missed;
    };
    std::vector<Case> cases = {{focus_photo("focus/wide_open.jpg"), false},
                               {focus_photo("focus/missed_focus.jpg"), true}};
    for (const char* name : {"obama.jpg", "img2.jpg", "granger.jpg"}) {
        const std::string source = shared_face(name);
        REQUIRE_SHARED_FACE(source);
        const PhotoFindings original = analysed(source);
        ASSERT_FALSE(original.faces.empty()) << name;
        const cv::Mat photo = cv::imread(source);
        const FaceFinding& face = original.faces.front();
        cases.push_back(
            {written(dir.path(), std::string("wide_open_") + name, refocused(photo, face, true, 6)), false});
        cases.push_back(
            {written(dir.path(), std::string("missed_") + name, refocused(photo, face, false, 6)), true});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PhotoFindings findings = analysed(c.path);
        ASSERT_FALSE(findings.faces.empty());
        EXPECT_TRUE(findings.focus_on_faces);
        const ReviewReasons reasons = review_reasons(findings, AnalysisLimits{});
        EXPECT_EQ(reasons.focus_missed, c.missed) << "sharpness " << findings.sharpness;
        EXPECT_FALSE(reasons.blurry) << "judged on the faces, never on the frame";
        EXPECT_EQ(reasons.any(), c.missed);
    }
}

// One real photo exposed from -1 to +0.7 stops and its contrast halved or
// raised by 30 %: the figure stays within 5 %. Defocus, by contrast,
// lowers it step by step.
TEST(FocusCheck, ExposureAndContrastLeaveTheFigureDefocusLowersIt) {
    const std::string source = shared_face("obama.jpg");
    REQUIRE_SHARED_FACE(source);
    const TempDir dir("focus_exposure");
    const cv::Mat photo = cv::imread(source);
    const double base = analysed(written(dir.path(), "base.jpg", photo)).sharpness;
    ASSERT_GT(base, AnalysisLimits{}.blur);
    struct Step {
        double ev, contrast;
    } steps[] = {{-1, 1}, {-0.5, 1}, {0.5, 1}, {0.7, 1}, {0, 0.5}, {0, 1.3}};
    for (const Step& s : steps) {
        const std::string name = "ev" + std::to_string(s.ev) + "_c" + std::to_string(s.contrast) + ".jpg";
        const PhotoFindings findings = analysed(written(dir.path(), name, exposed(photo, s.ev, s.contrast)));
        EXPECT_TRUE(findings.focus_on_faces) << name;
        EXPECT_NEAR(findings.sharpness / base, 1.0, 0.05)
            << name << ": " << findings.sharpness << " against " << base;
    }
    double previous = base;
    for (const double blur : {1.0, 2.0, 3.0}) {
        cv::Mat soft;
        cv::GaussianBlur(photo, soft, {0, 0}, blur);
        const double figure =
            analysed(written(dir.path(), "blur" + std::to_string(blur) + ".jpg", soft)).sharpness;
        EXPECT_LT(figure, previous * 0.85) << "defocus of " << blur;
        previous = figure;
    }
    EXPECT_LT(previous, AnalysisLimits{}.blur) << "3 pixels out of focus is blurry";
}

// Without a face the frame's sharpest part is judged: a photo sharp in one
// corner only is sharp, the same photo soft everywhere is blurry.
TEST(FocusCheck, WithoutFacesTheSharpestPartOfTheFrameIsJudged) {
    const TempDir dir("focus_frame");
    const cv::Mat photo = cv::imread(focus_photo("coffee.png"));
    ASSERT_FALSE(photo.empty());
    cv::Mat soft;
    cv::GaussianBlur(photo, soft, {0, 0}, 6);
    cv::Mat corner = soft.clone();
    const cv::Rect sharp_part(photo.cols * 2 / 3, photo.rows / 2, photo.cols - photo.cols * 2 / 3,
                              photo.rows - photo.rows / 2);
    photo(sharp_part).copyTo(corner(sharp_part));
    const double whole = analysed(focus_photo("coffee.png")).sharpness;
    const PhotoFindings cornered = analysed(written(dir.path(), "corner.jpg", corner));
    const PhotoFindings blurred = analysed(written(dir.path(), "soft.jpg", soft));
    EXPECT_TRUE(cornered.faces.empty());
    EXPECT_FALSE(cornered.focus_on_faces);
    EXPECT_FALSE(review_reasons(cornered, {}).any()) << cornered.sharpness;
    EXPECT_GT(cornered.sharpness, whole * 0.6);
    EXPECT_TRUE(review_reasons(blurred, {}).blurry) << blurred.sharpness;

    const std::optional<cv::Rect2d> tile = sharpest_tile(corner);
    ASSERT_TRUE(tile);
    EXPECT_GE(tile->x, 0.6);
    EXPECT_GE(tile->y, 0.5);
}

// The figure's own scale: a straight edge blurred by a Gaussian of b pixels
// scores about 100 / sqrt(1 + b^2), whatever its height (of tens of grey levels
// and more: below, 8-bit steps are a good part of it); flat regions score 0.
TEST(FocusMeasure, AnEdgeScoresByItsBlurAloneAndFlatRegionsNothing) {
    for (const double height : {80.0, 200.0}) {
        for (const double blur : {1.0, 2.0, 3.0}) {
            cv::Mat edge(120, 120, CV_32F, cv::Scalar(30));
            edge.colRange(60, 120).setTo(30 + height);
            cv::GaussianBlur(edge, edge, {0, 0}, blur);
            cv::Mat grey;
            edge.convertTo(grey, CV_8U);
            const double expected = 100 / std::sqrt(1 + blur * blur);
            EXPECT_NEAR(focus_score(grey), expected, expected * 0.12)
                << "height " << height << ", blur " << blur;
        }
    }
    EXPECT_EQ(focus_score(cv::Mat(100, 100, CV_8UC3, cv::Scalar(90, 120, 200))), 0);
    EXPECT_EQ(focus_score(cv::Mat()), 0);
    EXPECT_EQ(focus_score(cv::Mat(8, 8, CV_8UC1, cv::Scalar(3))), 0);
}
