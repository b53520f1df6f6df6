#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "analysis/image_analysis.h"
#include "face_model_files.h"
#include "vision/face_landmarker.h"
#include "vision/face_pipeline.h"

using namespace orvanta;

namespace {

std::string photo(const std::string& name) {
    const std::string path = std::string(ORVANTA_TEST_DATA) + "/" + name;
    if (cv::imread(path).empty()) ADD_FAILURE() << "missing test photo " << path << ": run scripts/setup";
    return path;
}

const FaceLandmarker& landmarker() {
    static const FaceLandmarker instance = FaceLandmarker::from_bundle(orvanta::testing::face_bundle_path());
    return instance;
}

cv::Point2f pixel(const FaceLandmarks& face, int index, const cv::Mat& image) {
    const cv::Point3f p = face.points.at(static_cast<size_t>(index));
    return {p.x * image.cols, p.y * image.rows};
}

FaceDetection box(float x, float y, float size, float score) {
    FaceDetection d{x, y, size, size, {}, score};
    for (auto& k : d.keypoints) k = {x + size / 2, y + size / 2};
    return d;
}

}  // namespace

TEST(FacePipeline, AnchorsCoverTheDetectorsGridsInRowColumnAnchorOrder) {
    struct Case {
        const DetectorSpec& spec;
        int input_size;
        size_t count;
        std::vector<std::pair<size_t, cv::Point2f>> anchors;  // index, centre
    };
    const std::vector<Case> cases = {
        {short_range_detector(),
         128,
         896,
         {{0, {0.5f / 16, 0.5f / 16}},
          {1, {0.5f / 16, 0.5f / 16}},     // 2 anchors per 16x16 cell
          {2, {1.5f / 16, 0.5f / 16}},     // then the next column
          {32, {0.5f / 16, 1.5f / 16}},    // then the next row
          {512, {0.5f / 8, 0.5f / 8}},     // 6 anchors per 8x8 cell
          {517, {0.5f / 8, 0.5f / 8}},
          {518, {1.5f / 8, 0.5f / 8}},
          {895, {7.5f / 8, 7.5f / 8}}}},
        {full_range_detector(),
         192,
         2304,
         {{0, {0.5f / 48, 0.5f / 48}},
          {1, {1.5f / 48, 0.5f / 48}},     // one anchor per 48x48 cell
          {48, {0.5f / 48, 1.5f / 48}},
          {2303, {47.5f / 48, 47.5f / 48}}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.spec.input_size, c.input_size);
        ASSERT_EQ(c.spec.anchors.size(), c.count);
        for (const auto& [index, centre] : c.anchors) EXPECT_EQ(c.spec.anchors[index], centre) << index;
    }
    EXPECT_EQ(short_range_detector().wide_stride, 0);
    EXPECT_EQ(full_range_detector().wide_stride, 4);
}

TEST(FacePipeline, DecodingScalesByTheInputAndKeepsScoresOfAtLeastOneHalf) {
    std::vector<float> regressors(896 * 16, 0.0f), logits(896, -5.0f);
    float* raw = &regressors[518 * 16];  // anchor (1.5/8, 0.5/8)
    raw[0] = 12.8f, raw[1] = -6.4f, raw[2] = 32.0f, raw[3] = 64.0f, raw[4] = 1.28f, raw[5] = 2.56f;
    logits[518] = 0.0f;   // exactly 0.5: kept
    logits[7] = -0.01f;   // just below: dropped
    logits[9] = 1000.0f;  // clipped, still a score of about 1
    const auto detections = decode_detections(short_range_detector(), regressors.data(), logits.data());
    ASSERT_EQ(detections.size(), 2u);
    const FaceDetection& d = detections[1];
    EXPECT_FLOAT_EQ(d.score, 0.5f);
    EXPECT_NEAR(d.xmin, 1.5f / 8 + 0.1f - 0.125f, 1e-6);
    EXPECT_NEAR(d.ymin, 0.5f / 8 - 0.05f - 0.25f, 1e-6);
    EXPECT_NEAR(d.width, 0.25f, 1e-6);
    EXPECT_NEAR(d.height, 0.5f, 1e-6);
    EXPECT_NEAR(d.keypoints[0].x, 1.5f / 8 + 0.01f, 1e-6);
    EXPECT_NEAR(d.keypoints[0].y, 0.5f / 8 + 0.02f, 1e-6);
    EXPECT_NEAR(detections[0].score, 1.0f, 1e-6);

    // The full-range detector's values are in its 192 input pixels.
    std::vector<float> full(2304 * 16, 0.0f), full_logits(2304, -5.0f);
    full[49 * 16 + 2] = 19.2f;  // anchor (1.5/48, 1.5/48), 0.1 wide
    full[49 * 16 + 6] = -9.6f;  // keypoint 1, 0.05 to the left
    full_logits[49] = 2.0f;
    const auto far = decode_detections(full_range_detector(), full.data(), full_logits.data());
    ASSERT_EQ(far.size(), 1u);
    EXPECT_NEAR(far[0].xmin, 1.5f / 48 - 0.05f, 1e-6);
    EXPECT_NEAR(far[0].width, 0.1f, 1e-6);
    EXPECT_NEAR(far[0].keypoints[1].x, 1.5f / 48 - 0.05f, 1e-6);
}

// The wide run of the full-range detector: the photo shrunk (never enlarged) so
// that a face of 3 % of its long side spans SMALL_FACE_PIXELS, on a canvas whose
// sides are the next multiples of the network's stride; a point of the canvas
// maps back onto the photo where it was.
TEST(FacePipeline, TheWideRunSeesSmallFacesLargeEnoughOnACanvasOfWholeStrides) {
    struct Case {
        int width, height;
        cv::Size reduced, input;
    };
    for (const Case c : {Case{6000, 4000, {600, 400}, {608, 416}}, Case{1600, 1067, {600, 400}, {608, 416}},
                         Case{3000, 3000, {600, 600}, {608, 608}}, Case{2000, 3000, {400, 600}, {416, 608}},
                         Case{4000, 600, {600, 90}, {608, 96}}, Case{500, 400, {500, 400}, {512, 416}}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const WidePass pass = wide_pass(c.width, c.height, 192);
        EXPECT_EQ(pass.reduced, c.reduced);
        EXPECT_EQ(pass.input, c.input);
        if (pass.reduced.width < c.width) {
            const float scale = static_cast<float>(pass.reduced.width) / c.width;
            EXPECT_NEAR(SMALL_FACE_FRACTION * std::max(c.width, c.height) * scale, SMALL_FACE_PIXELS, 0.1);
        }
        const FaceDetection d = box(0.25f, 0.5f, 0.125f, 1.0f);
        const FaceDetection on_photo = remove_letterbox(d, wide_letterbox(pass));
        EXPECT_NEAR(on_photo.xmin * pass.reduced.width, 0.25f * pass.input.width, 1e-2);
        EXPECT_NEAR(on_photo.ymin * pass.reduced.height, 0.5f * pass.input.height, 1e-2);
        EXPECT_NEAR(on_photo.width * pass.reduced.width, 0.125f * pass.input.width, 1e-2);
        EXPECT_NEAR(on_photo.keypoints[0].y * pass.reduced.height, (0.5f + 0.0625f) * pass.input.height, 1e-2);
    }
    // A second look is for faces no larger than SECOND_LOOK_FACE_PIXELS in the
    // wide input; it centres the face in a window of the photo in which it
    // spans that many of the detector's pixels, reaching past the photo's edge
    // where the face is near it.
    const WidePass large = wide_pass(6000, 4000, 192);
    EXPECT_TRUE(is_second_look_candidate(box(0.5f, 0.25f, 0.05f, 0.3f), large));  // 30 px there
    EXPECT_FALSE(is_second_look_candidate(box(0.5f, 0.25f, 0.1f, 0.3f), large));  // 60 px
    EXPECT_EQ(second_look_window(box(0.5f, 0.25f, 0.05f, 0.3f), 6000, 4000, 192), cv::Rect(2430, 380, 1440, 1440));
    EXPECT_EQ(second_look_window(box(0.0f, 0.0f, 0.02f, 0.3f), 6000, 4000, 192), cv::Rect(-228, -248, 576, 576));

    // A photo no larger than the detector's input needs no wide run.
    EXPECT_TRUE(wide_pass(192, 150, 192).empty());

    // Its input: the photo at the top left, black (-1) beyond it.
    const WidePass pass = wide_pass(250, 200, 192);
    const cv::Mat blob = detector_input(cv::Mat(200, 250, CV_8UC3, cv::Scalar(255, 255, 255)), pass);
    ASSERT_EQ(blob.size[2], 224);
    ASSERT_EQ(blob.size[3], 256);
    const float* red = blob.ptr<float>();
    EXPECT_FLOAT_EQ(red[199 * 256 + 249], 1.0f);
    EXPECT_FLOAT_EQ(red[199 * 256 + 250], -1.0f);
    EXPECT_FLOAT_EQ(red[200 * 256 + 0], -1.0f);
}

// Shrinking averages each cell of whole pixels: at whole factors what OpenCV's
// area averaging gives, but for rounding; at others (where OpenCV weighs the
// pixels a cell shares with its neighbour) close to it on a noisy photo; a shrink to a size larger than
// the photo along one side, or of a photo that is not 8-bit BGR, is OpenCV's.
TEST(FacePipeline, ShrinkingAveragesEachCellOfThePhoto) {
    struct Case {
        cv::Size photo, size;
        double worst, mean;  // largest and mean difference from cv::resize's INTER_AREA
    };
    for (const Case c : {Case{{600, 400}, {60, 40}, 1.0, 0.1}, Case{{1000, 500}, {250, 125}, 1.0, 0.1},
                         Case{{333, 211}, {100, 70}, 20.0, 3.0}, Case{{97, 61}, {97, 61}, 0.0, 0.0},
                         Case{{40, 30}, {20, 60}, 0.0, 0.0}}) {
        SCOPED_TRACE(::testing::Message() << c.photo << " to " << c.size);
        cv::Mat photo(c.photo, CV_8UC3);
        cv::randu(photo, 0, 256);
        cv::GaussianBlur(photo, photo, cv::Size(), 2.0);
        cv::Mat expected;
        cv::resize(photo, expected, c.size, 0, 0, cv::INTER_AREA);
        const cv::Mat shrunk = shrink(photo, c.size);
        ASSERT_EQ(shrunk.size(), c.size);
        ASSERT_EQ(shrunk.type(), CV_8UC3);
        EXPECT_LE(cv::norm(shrunk, expected, cv::NORM_INF), c.worst);
        EXPECT_LE(cv::norm(shrunk, expected, cv::NORM_L1) / static_cast<double>(expected.total() * 3), c.mean);
    }
    // The last pixel of a row and of the photo land in the last cell.
    cv::Mat corner(401, 601, CV_8UC3, cv::Scalar::all(0));
    corner.at<cv::Vec3b>(400, 600) = cv::Vec3b(255, 128, 64);
    const cv::Mat shrunk = shrink(corner, cv::Size(200, 100));
    EXPECT_EQ(shrunk.at<cv::Vec3b>(99, 199), cv::Vec3b(13, 6, 3));  // one pixel of a 4 x 5 cell
    EXPECT_EQ(cv::countNonZero(shrunk.reshape(1)), 3);
}

// A wide input's anchors are one per cell, rows then columns; its values are in
// its own pixels across and down.
TEST(FacePipeline, WideDecodingUsesTheInputsOwnGridAndSides) {
    const cv::Size input(64, 32);
    const auto anchors = grid_anchors(input, 4);
    ASSERT_EQ(anchors.size(), 16u * 8u);
    EXPECT_EQ(anchors[1], cv::Point2f(1.5f / 16, 0.5f / 8));
    EXPECT_EQ(anchors[16], cv::Point2f(0.5f / 16, 1.5f / 8));
    std::vector<float> regressors(anchors.size() * 16, 0.0f), logits(anchors.size(), -5.0f);
    float* raw = &regressors[17 * 16];  // anchor (1.5/16, 1.5/8)
    raw[0] = 6.4f, raw[2] = 16.0f, raw[3] = 8.0f, raw[5] = -3.2f;
    logits[17] = 3.0f;
    const auto found = decode_detections(anchors, input, 0.5f, regressors.data(), logits.data());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_NEAR(found[0].xmin, 1.5f / 16 + 0.1f - 0.125f, 1e-6);
    EXPECT_NEAR(found[0].ymin, 1.5f / 8 - 0.125f, 1e-6);
    EXPECT_NEAR(found[0].width, 0.25f, 1e-6);
    EXPECT_NEAR(found[0].height, 0.25f, 1e-6);
    EXPECT_NEAR(found[0].keypoints[0].y, 1.5f / 8 - 0.1f, 1e-6);
}

TEST(FacePipeline, WeightedSuppressionAveragesEachGroupByScore) {
    FaceDetection a = box(0.10f, 0.10f, 0.20f, 0.9f);
    FaceDetection b = box(0.12f, 0.10f, 0.20f, 0.6f);  // IoU with a about 0.82
    b.keypoints[0] = {0.5f, 0.5f};
    const FaceDetection far = box(0.60f, 0.60f, 0.20f, 0.7f);
    const auto merged = weighted_nms({b, far, a}, 5);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_FLOAT_EQ(merged[0].score, 0.9f);
    EXPECT_NEAR(merged[0].xmin, (0.10f * 0.9f + 0.12f * 0.6f) / 1.5f, 1e-6);
    EXPECT_NEAR(merged[0].width, 0.20f, 1e-6);
    EXPECT_NEAR(merged[0].keypoints[0].x, (0.2f * 0.9f + 0.5f * 0.6f) / 1.5f, 1e-6);
    EXPECT_FLOAT_EQ(merged[1].xmin, 0.60f);

    // Boxes apart from each other stay apart; more than 5 groups are cut to the best 5.
    std::vector<FaceDetection> many;
    for (int i = 0; i < 7; ++i) many.push_back(box(0.12f * i, 0.0f, 0.1f, 0.9f - 0.01f * i));
    const auto kept = weighted_nms(many, 5);
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_FLOAT_EQ(kept[4].score, 0.86f);
}

TEST(FacePipeline, LetterboxIsRemovedAndTheRegionTurnsWithTheEyes) {
    // A 400 x 200 photo sits in the middle half of the square.
    const Letterbox lb = letterbox_for(400, 200);
    EXPECT_FLOAT_EQ(lb.top, 0.25f);
    EXPECT_FLOAT_EQ(lb.left, 0.0f);
    FaceDetection d = box(0.25f, 0.375f, 0.25f, 1.0f);
    d.keypoints[0] = {0.3f, 0.5f};
    d.keypoints[1] = {0.4f, 0.55f};
    const FaceDetection on_photo = remove_letterbox(d, lb);
    EXPECT_FLOAT_EQ(on_photo.ymin, 0.25f);
    EXPECT_FLOAT_EQ(on_photo.height, 0.5f);
    EXPECT_FLOAT_EQ(on_photo.keypoints[1].y, 0.6f);

    // Eyes from (120, 100) to (160, 120) in pixels: the face leans 26.6 degrees clockwise.
    const FaceRect roi = face_roi(on_photo, 400, 200);
    EXPECT_NEAR(roi.rotation, std::atan2(20.0, 40.0), 1e-5);
    EXPECT_NEAR(roi.width * 400, 1.5 * 100, 1e-3);  // the long side, 100 px, squared and enlarged
    EXPECT_NEAR(roi.height * 200, 1.5 * 100, 1e-3);
    EXPECT_NEAR(roi.x_center, 0.375f, 1e-6);

    FaceDetection upside_down = on_photo;
    std::swap(upside_down.keypoints[0], upside_down.keypoints[1]);
    const float turned = face_roi(upside_down, 400, 200).rotation;
    EXPECT_GE(turned, -std::numbers::pi_v<float>);
    EXPECT_LT(turned, std::numbers::pi_v<float>);
    EXPECT_NEAR(std::abs(turned - roi.rotation), std::numbers::pi, 1e-5);
}

// A mark on the photo, cropped through a turned region and projected back,
// lands where it was: the crop and the projection agree on every convention.
TEST(FacePipeline, CropAndProjectionAreInverse) {
    cv::Mat photo(300, 500, CV_8UC3, cv::Scalar::all(0));
    const cv::Point2f mark(260.0f, 130.0f);
    cv::circle(photo, mark, 2, cv::Scalar(0, 0, 255), cv::FILLED);  // red in BGR
    const FaceRect roi{0.5f, 0.5f, 0.3f, 0.5f, 0.6f};
    const FaceRect roi_px{roi.x_center * 500, roi.y_center * 300, roi.width * 500, roi.height * 300,
                          roi.rotation};
    const int n = 64;
    const cv::Mat blob = sample_rect(photo, roi_px, n, cv::BORDER_REPLICATE, 0.0, 1.0 / 255.0);
    const cv::Mat red(n, n, CV_32F, const_cast<float*>(blob.ptr<float>()));  // channel 0 is R after the swap
    cv::Point peak;
    cv::minMaxLoc(red, nullptr, nullptr, nullptr, &peak);
    const float raw[3] = {static_cast<float>(peak.x), static_cast<float>(peak.y), 0.0f};
    const cv::Point3f back = project_landmarks(raw, 1, n, roi)[0];
    EXPECT_NEAR(back.x * 500, mark.x, 3.0);
    EXPECT_NEAR(back.y * 300, mark.y, 3.0);
}

TEST(FaceLandmarker, FindsTheAstronautsEyesWhereTheHaarCascadeSeesThem) {
    const cv::Mat image = read_photo_for_analysis(photo("astronaut.png"));
    const auto faces = landmarker().detect(image);
    ASSERT_EQ(faces.size(), 1u);
    ASSERT_EQ(faces[0].points.size(), 478u);
    EXPECT_EQ(landmarker().landmark_count(), 478);

    cv::CascadeClassifier cascade("/usr/share/opencv4/haarcascades/haarcascade_eye.xml");
    ASSERT_FALSE(cascade.empty()) << "install opencv-data (scripts/setup)";
    cv::Mat grey;
    cv::cvtColor(image, grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::Rect> eyes;
    cascade.detectMultiScale(grey, eyes);
    auto in_an_eye_box = [&](cv::Point2f p) {
        return std::any_of(eyes.begin(), eyes.end(), [&](const cv::Rect& r) { return r.contains(p); });
    };
    for (int corner : {33, 133, 362, 263}) {
        EXPECT_TRUE(in_an_eye_box(pixel(faces[0], corner, image)))
            << "corner " << corner << " at " << pixel(faces[0], corner, image);
    }
    // The iris centres of the refined eyes sit in their own eye, between its corners.
    for (const auto [iris, inner, outer] : {std::array{468, 133, 33}, std::array{473, 362, 263}}) {
        const cv::Point2f centre = pixel(faces[0], iris, image);
        EXPECT_TRUE(in_an_eye_box(centre)) << "iris " << iris << " at " << centre;
        const float a = pixel(faces[0], inner, image).x, b = pixel(faces[0], outer, image).x;
        EXPECT_GT(centre.x, std::min(a, b)) << iris;
        EXPECT_LT(centre.x, std::max(a, b)) << iris;
    }
    // Keypoint 0 is the subject's right eye: on the left of the picture.
    EXPECT_LT(faces[0].detection.keypoints[0].x, faces[0].detection.keypoints[1].x);
}

TEST(FaceLandmarker, FindsNoFaceInPhotosWithoutOne) {
    for (const char* name : {"coffee.png", "chelsea.png", "hubble_deep_field.jpg"}) {
        EXPECT_TRUE(landmarker().detect(read_photo_for_analysis(photo(name))).empty()) << name;
    }
    EXPECT_TRUE(landmarker().detect(cv::Mat()).empty());
}

TEST(FaceLandmarker, ReadsPhotosUprightByTheirExifOrientation) {
    const cv::Mat upright = read_photo_for_analysis(photo("astronaut.png"));
    const cv::Mat turned = read_photo_for_analysis(photo("astronaut_exif_rotated.jpg"));
    ASSERT_EQ(turned.size(), upright.size());
    const auto expected = landmarker().detect(upright);
    const auto found = landmarker().detect(turned);
    ASSERT_EQ(found.size(), 1u);
    for (int corner : {33, 133, 362, 263}) {
        EXPECT_LT(cv::norm(pixel(found[0], corner, turned) - pixel(expected[0], corner, upright)), 2.0)
            << corner;
    }
}

TEST(FaceLandmarker, ReportsUpToItsMostFaces) {
    const cv::Mat image = read_photo_for_analysis(photo("six_faces.png"));
    EXPECT_EQ(landmarker().max_faces(), DEFAULT_MAX_FACES);
    EXPECT_EQ(landmarker().detect(image).size(), 6u);
    const FaceLandmarker five = FaceLandmarker::from_bundle(orvanta::testing::face_bundle_path(), {true, 5});
    EXPECT_EQ(five.detect(image).size(), 5u);
}
