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
    EXPECT_FALSE(short_range_detector().tiled);
    EXPECT_TRUE(full_range_detector().tiled);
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

// Tiles of the full-range detector: each is the detector's input size in the
// shrunk photo, they reach both ends, neighbours overlap by the overlap share,
// a face of 3 % of the long side spans SMALL_FACE_PIXELS in them, and a point
// of a tile maps back onto the photo where it was.
TEST(FacePipeline, TilesCoverThePhotoSoThatSmallFacesSpanEnoughPixels) {
    struct Case {
        int width, height;
        int columns, rows;
    };
    for (const Case c : {Case{6000, 4000, 5, 3}, Case{1600, 1067, 5, 3}, Case{3000, 3000, 5, 5},
                         Case{2000, 3000, 3, 5}, Case{4000, 600, 5, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const DetectorTiles t = detector_tiles(c.width, c.height, 192);
        ASSERT_EQ(t.tiles.size(), static_cast<size_t>(c.columns * c.rows));
        const float scale = static_cast<float>(t.reduced.width) / c.width;
        EXPECT_NEAR(SMALL_FACE_FRACTION * std::max(c.width, c.height) * scale, SMALL_FACE_PIXELS, 0.1);
        int left = 1 << 30, right = 0, top = 1 << 30, bottom = 0;
        for (size_t i = 0; i < t.tiles.size(); ++i) {
            const cv::Rect& tile = t.tiles[i];
            EXPECT_EQ(tile.size(), cv::Size(192, 192));
            left = std::min(left, tile.x), right = std::max(right, tile.x + tile.width);
            top = std::min(top, tile.y), bottom = std::max(bottom, tile.y + tile.height);
            if (i % static_cast<size_t>(c.columns) != 0) {
                const int overlap = t.tiles[i - 1].x + 192 - tile.x;
                EXPECT_GE(overlap, TILE_OVERLAP_FRACTION * std::max(t.reduced.width, t.reduced.height) - 1);
            }
        }
        // Corner to corner, or centred on a side shorter than a tile.
        EXPECT_EQ(left + right, t.reduced.width);
        EXPECT_EQ(top + bottom, t.reduced.height);
        EXPECT_TRUE(left == 0 || t.reduced.width < 192);

        const cv::Rect& last = t.tiles.back();
        FaceDetection d = box(0.25f, 0.5f, 0.25f, 1.0f);
        const FaceDetection on_photo = remove_letterbox(d, window_letterbox(last, t.reduced.width, t.reduced.height));
        EXPECT_NEAR(on_photo.xmin * t.reduced.width, last.x + 0.25f * 192, 1e-2);
        EXPECT_NEAR(on_photo.ymin * t.reduced.height, last.y + 0.5f * 192, 1e-2);
        EXPECT_NEAR(on_photo.width * t.reduced.width, 0.25f * 192, 1e-2);
    }
    // A photo whose tiles would be enlarged gets none: the whole-photo pass sees it all.
    EXPECT_TRUE(detector_tiles(512, 512, 192).tiles.empty());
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
    ASSERT_EQ(faces[0].points.size(), 468u);
    EXPECT_EQ(landmarker().landmark_count(), 468);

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
