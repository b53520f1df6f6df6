/*
 * Runs the blur and eye checks on real photos, from the geometry of a single eye up to the
 * combined answer of needs_review. Most expectations are tied to another path through the code: a
 * plain OpenCV computation, the loupe's loader, the two separate checks or a run on one thread.
 * Tests of the working eye check share one loaded EyeCheck, while those of a missing or damaged
 * model build their own. A failure shows as a negative answer and a log line, so the tests look at
 * both.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <thread>

#include "analysis/image_analysis.h"
#include "imaging/image_loader.h"
#include "face_model_files.h"
#include "test_support.h"
#include "vision/tflite_model.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

std::string data_photo(const std::string& name) { return std::string(ORVANTA_TEST_DATA) + "/" + name; }
std::string fixture(const std::string& name) { return std::string(ORVANTA_FIXTURES) + "/" + name; }

// Built at the first call and then shared, so the model bundle is loaded once for the tests that
// use it.
const EyeCheck& eye_check() {
    static const EyeCheck check(face_bundle_path());
    return check;
}

// Compares whole lines, level included, so a message logged at another level or with text added
// does not match.
bool logged(const LogCapture& capture, const std::string& line) {
    const auto lines = capture.lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Unreadable "photos": missing, empty, text dressed as a PNG, a truncated JPEG.
std::vector<std::string> unreadable_files() {
    const fs::path dir = fresh_folder("unreadable");
    std::ofstream(dir / "empty.jpg");
    std::ofstream(dir / "notes.png") << "not a picture";
    // PhotoCheck picks notes.png by its index 2, so the order of this list matters.
    return {(dir / "missing.jpg").string(), (dir / "empty.jpg").string(), (dir / "notes.png").string(),
            data_photo("truncated.jpg"),       data_photo("raw/truncated.dng"),  data_photo("raw/random.nef")};
}

}  // namespace

TEST(EyeAspectRatio, UsesTheCornersAndTheTwoFacingLidPairs) {
    // Points that no pair but (13, 3) and (11, 5) with corners 0 and 8 can explain.
    std::vector<cv::Point2d> eye(16);
    // Fills the points with distinct places far from the eye, so a ratio that used a wrong index
    // would come out different.
    for (size_t i = 0; i < eye.size(); ++i) eye[i] = {100.0 + 7 * i, 50.0 + 11 * i};
    eye[0] = {0, 0};
    eye[8] = {10, 0};
    eye[13] = {3, 2}, eye[3] = {3, -1};      // 3 apart
    eye[11] = {7, 1.5}, eye[5] = {7, -0.5};  // 2 apart
    // The two lid distances are summed and divided by twice the corner distance: 5 / 20 = 0.25.
    EXPECT_DOUBLE_EQ(eye_aspect_ratio(eye), (3.0 + 2.0) / (2 * 10.0));

    // Turned and scaled, the ratio stays; lids that meet give 0.
    std::vector<cv::Point2d> turned;
    // A turn with cosine 0.6 and sine 0.8, a scale of 3 and a shift. The distances become 9, 6 and
    // 30, and (9 + 6) / 60 is 0.25 again; the tolerance is for rounding.
    for (const auto& p : eye)
        turned.emplace_back(3 * (p.x * 0.6 - p.y * 0.8) + 40, 3 * (p.x * 0.8 + p.y * 0.6) - 7);
    EXPECT_NEAR(eye_aspect_ratio(turned), 0.25, 1e-12);
    eye[13] = eye[3], eye[11] = eye[5];
    EXPECT_DOUBLE_EQ(eye_aspect_ratio(eye), 0.0);

    // With both corners in one place there is no width to divide by. The answer is NaN, which a
    // caller can tell from the 0 of a closed eye.
    eye[8] = eye[0];
    EXPECT_TRUE(std::isnan(eye_aspect_ratio(eye)));
    // The function picks points by fixed positions, so a list that does not hold the 16 points of
    // an eye is refused.
    EXPECT_THROW(eye_aspect_ratio(std::vector<cv::Point2d>(15)), std::invalid_argument);
}

// eye_aspect_ratio knows positions and not mesh numbers, so the order inside these arrays is part
// of the measure. Reordering one would still compile and give a ratio, but between the wrong
// points.
TEST(EyeAspectRatio, PairsAreTheMeshPointsFacingAcrossEachEye) {
    // 385-380 and 387-373 on one eye, 160-144 and 158-153 on the other, corners 362/263 and 33/133.
    EXPECT_EQ((std::array{LEFT_EYE_IDXS[0], LEFT_EYE_IDXS[8], LEFT_EYE_IDXS[13], LEFT_EYE_IDXS[3],
                          LEFT_EYE_IDXS[11], LEFT_EYE_IDXS[5]}),
              (std::array{362, 263, 385, 380, 387, 373}));
    EXPECT_EQ((std::array{RIGHT_EYE_IDXS[0], RIGHT_EYE_IDXS[8], RIGHT_EYE_IDXS[13], RIGHT_EYE_IDXS[3],
                          RIGHT_EYE_IDXS[11], RIGHT_EYE_IDXS[5]}),
              (std::array{33, 133, 160, 144, 158, 153}));
}

TEST(BlurCheck, BlurryOnlyBelowTheThreshold) {
    struct Case {
        std::string path;
        bool blurry;
    } cases[] = {
        {data_photo("focus/out_of_focus.jpg"), true},
        {data_photo("coffee.png"), false},
        {data_photo("astronaut.png"), false},
        {data_photo("hubble_deep_field.jpg"), false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_blurry(c.path), c.blurry) << c.path;

    // Exactly the threshold is sharp: the check's own figure, from the findings
    // made without the face model (judged on the frame, as is_blurry judges).
    const EyeCheck without(fresh_folder("no_model").string() + "/missing.task");
    const std::string coffee = data_photo("coffee.png");
    const double figure = analyse_photo(without, coffee)->sharpness;
    EXPECT_FALSE(is_blurry(coffee, figure));
    // nextafter gives the smallest double above the figure, so the two calls together pin the
    // comparison as strictly below.
    EXPECT_TRUE(is_blurry(coffee, std::nextafter(figure, 1000.0)));
}

TEST(BlurCheck, VarianceIsThatOfOneLaplacianOverTheWholePhoto) {
    for (const char* name :
         {"astronaut.png", "hubble_deep_field.jpg", "chelsea.png", "camera.png", "coins.png"}) {
        const cv::Mat bgr = read_photo_for_analysis(data_photo(name));
        ASSERT_FALSE(bgr.empty()) << name;
        cv::Mat grey, laplacian;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        // The 64-bit output keeps negative responses, which an 8-bit one would cut to 0 and so
        // change the variance.
        cv::Laplacian(grey, laplacian, CV_64F);
        cv::Scalar mean, deviation;
        cv::meanStdDev(laplacian, mean, deviation);
        // The tolerance is relative, one part in 10^9, because the variance differs widely from
        // photo to photo.
        EXPECT_NEAR(laplacian_variance(bgr), deviation[0] * deviation[0], 1e-9 * deviation[0] * deviation[0])
            << name;
    }
}

// Beyond PNG and JPEG the checks see exactly what the loupe shows: a RAW's largest
// preview, upright, or its half-size development; HEIC and the rest as libvips reads them.
TEST(BlurCheck, OtherKindsAreReadAsTheLoupeShowsThem) {
    struct Case {
        const char* file;
        int width, height;
    } cases[] = {
        {"raw/two_previews.dng", 640, 320},   {"raw/orientation_6.dng", 320, 640},
        {"raw/no_preview.dng", 128, 64},      {"formats/quadrants.heic", 64, 32},
        {"formats/quadrants.avif", 64, 32},   {"formats/quadrants.webp", 64, 32},
        {"formats/quadrants.tif", 64, 32},
    };
    for (const auto& c : cases) {
        const cv::Mat bgr = read_photo_for_analysis(data_photo(c.file));
        // Three bytes a pixel are compared below, so another type or size has to end the test
        // before the loop.
        ASSERT_EQ(bgr.type(), CV_8UC3) << c.file;
        ASSERT_EQ(bgr.cols, c.width) << c.file;
        ASSERT_EQ(bgr.rows, c.height) << c.file;
        const FullImage shown = load_full_image(data_photo(c.file));
        // Counts the differing pixels and reports once, instead of one failure for each of
        // thousands of pixels.
        int different = 0;
        for (int y = 0; y < bgr.rows; ++y)
            for (int x = 0; x < bgr.cols; ++x)
                different += std::memcmp(bgr.ptr<std::uint8_t>(y, x), shown.pixel(x, y), 3) != 0;
        EXPECT_EQ(different, 0) << c.file;
        EXPECT_GT(laplacian_variance(bgr), 0.0) << c.file << ": the quadrants' edges are sharp";
    }
}

TEST(BlurCheck, UnreadableFilesAreNotBlurryAndLogAWarning) {
    for (const auto& path : unreadable_files()) {
        // A new capture for each path, so a line logged for an earlier file cannot satisfy this
        // one.
        LogCapture capture;
        EXPECT_FALSE(is_blurry(path)) << path;
        EXPECT_TRUE(logged(capture, "WARNING Could not read image for blur check: " + path)) << path;
    }
}

TEST(EyeCheck, JudgesOpenAndClosedEyesOnRealFaces) {
    // The landmarker is an optional that stays empty when the model cannot be loaded, so this has
    // to stop the test before the next line dereferences it.
    ASSERT_TRUE(eye_check().MEDIAPIPE_AVAILABLE) << eye_check().error;
    const FaceLandmarker& landmarker = *eye_check().face_landmarker;

    const auto open =
        mean_eye_aspect_ratios(landmarker, read_photo_for_analysis(data_photo("astronaut.png")));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NEAR(open[0], 0.3, 0.04);
    const auto closed =
        mean_eye_aspect_ratios(landmarker, read_photo_for_analysis(data_photo("astronaut_eyes_closed.png")));
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_LT(closed[0], 0.19);
    const auto pair =
        mean_eye_aspect_ratios(landmarker, read_photo_for_analysis(data_photo("faces_open_and_closed.png")));
    ASSERT_EQ(pair.size(), 2u);
    // One ratio per face comes back. The test counts those under 0.2 and does not rely on the
    // order of the faces.
    EXPECT_EQ(std::count_if(pair.begin(), pair.end(), [](double r) { return r < 0.2; }), 1);

    struct Case {
        const char* name;
        bool closed;
    } cases[] = {{"astronaut.png", false},
                 {"astronaut_eyes_closed.png", true},
                 {"faces_open_and_closed.png", true},
                 {"astronaut_exif_rotated.jpg", false},
                 {"coffee.png", false},
                 {"chelsea.png", false}};
    // One closed face is enough: faces_open_and_closed.png answers true although its other face
    // has open eyes.
    for (const auto& c : cases)
        EXPECT_EQ(are_eyes_closed(eye_check(), data_photo(c.name)), c.closed) << c.name;

    // A ratio exactly at the threshold is not closed.
    EXPECT_FALSE(are_eyes_closed(eye_check(), data_photo("astronaut_eyes_closed.png"), closed[0]));
    // The threshold is now one double above the measured ratio, the smallest change that can turn
    // the answer. It also shows that are_eyes_closed measures the same ratio as
    // mean_eye_aspect_ratios.
    EXPECT_TRUE(are_eyes_closed(eye_check(), data_photo("astronaut_eyes_closed.png"),
                                std::nextafter(closed[0], 1.0)));
}

TEST(EyeCheck, UnreadablePhotosAnswerNoWithTheFailureLogged) {
    for (const auto& path : unreadable_files()) {
        LogCapture capture;
        // False stands for a failure as well as for open eyes, so the log line is what tells the
        // two apart.
        EXPECT_FALSE(are_eyes_closed(eye_check(), path));
        EXPECT_TRUE(logged(capture, "ERROR Failed to process image with MediaPipe: " + path +
                                        " - the file cannot be read as an image"))
            << path;
    }
}

TEST(EyeCheck, MissingModelNamesThePathAndWhereToGetIt) {
    const std::string path = (fresh_folder("no_model") / "face_landmarker.task").string();
    // The capture has to exist before the check is built, because the constructor itself logs the
    // error.
    LogCapture capture;
    const EyeCheck check(path);
    EXPECT_FALSE(check.MEDIAPIPE_AVAILABLE);
    EXPECT_FALSE(check.face_landmarker.has_value());
    // rfind with position 0 can match only at the start, so this checks a prefix: the message has
    // to begin with the path that was tried.
    EXPECT_EQ(check.error.rfind("MediaPipe model file not found at: " + path + ".", 0), 0u) << check.error;
    EXPECT_NE(check.error.find("'face_landmarker.task' from https://"), std::string::npos);
    EXPECT_NE(check.error.find("'resources' directory"), std::string::npos);
    EXPECT_TRUE(logged(capture, "ERROR Could not initialize MediaPipe FaceLandmarker: " + check.error));
}

TEST(EyeCheck, UnusableBundlesTurnTheEyeCheckOffWithAReason) {
    const fs::path dir = fresh_folder("bundles");
    const Bytes& detector = face_model_files().at(FaceLandmarker::DETECTOR_ENTRY);
    const Bytes& landmarks = face_model_files().at(FaceLandmarker::ATTENTION_LANDMARKS_ENTRY);
    const Bytes& plain_mesh = face_model_files().at(FaceLandmarker::LANDMARKS_ENTRY);
    Bytes unknown_op = landmarks;
    // Changes a copy, so the other cases still get the intact landmark model.
    FlatbufferPatcher(unknown_op).replace_opcode(static_cast<uint8_t>(TfliteOp::PRELU), 25);  // SOFTMAX
    Bytes damaged_zip;
    {
        write_zip(dir / "good.task",
                  {{"face_detector.tflite", detector}, {"face_landmarks_with_attention.tflite", landmarks}});
        // Read in binary mode, since a translated line ending would damage the archive in places
        // the test did not choose.
        std::ifstream in(dir / "good.task", std::ios::binary);
        damaged_zip.assign(std::istreambuf_iterator<char>(in), {});
        damaged_zip[damaged_zip.size() / 2] ^= 0x5a;  // inside the stored model data: its CRC no longer holds
    }
    const Bytes half_detector(detector.begin(), detector.begin() + static_cast<long>(detector.size() / 2));

    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make;
        std::string expected;
    };
    // The cases run from the outside in: the file, the archive, its entries, the model's format,
    // its operators, its shapes and last its results. Each expects a text of its own stage, so a
    // bundle refused for another reason fails the test.
    const std::vector<Case> cases = {
        {"empty file", [](const fs::path& p) { write_file(p, {}); }, "Not a zip archive"},
        {"not a zip", [](const fs::path& p) { std::ofstream(p) << "face models go here\n"; },
         "Not a zip archive"},
        {"a bare model", [&](const fs::path& p) { write_file(p, detector); }, "Not a zip archive"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not found at"},
        {"damaged entry", [&](const fs::path& p) { write_file(p, damaged_zip); }, "damaged"},
        // A bundle made before the attention mesh: the plain mesh measures
        // eyes on another scale, so it does not stand in for it.
        {"no landmark model",
         [&](const fs::path& p) {
             write_zip(p, {{"face_detector.tflite", detector}, {"face_landmarks_detector.tflite", plain_mesh}});
         },
         "the bundle has no entry \"face_landmarks_with_attention.tflite\""},
        {"no detector",
         [&](const fs::path& p) {
             write_zip(p, {{"face_landmarks_with_attention.tflite", landmarks}});
         },
         "the bundle has no entry \"face_detector.tflite\""},
        {"truncated detector",
         [&](const fs::path& p) {
             write_zip(
                 p, {{"face_detector.tflite", half_detector}, {"face_landmarks_with_attention.tflite", landmarks}});
         },
         "face_detector.tflite: truncated or corrupt model"},
        {"unknown op",
         [&](const fs::path& p) {
             write_zip(p,
                       {{"face_detector.tflite", detector}, {"face_landmarks_with_attention.tflite", unknown_op}});
         },
         "face_landmarks_with_attention.tflite: unsupported operator SOFTMAX"},
        {"landmark model in the detector's place",
         [&](const fs::path& p) {
             // The landmark model is valid in itself, so loading succeeds and only the input shape
             // gives it away: 192 pixels a side where the detector takes 128.
             write_zip(p,
                       {{"face_detector.tflite", landmarks}, {"face_landmarks_with_attention.tflite", landmarks}});
         },
         "the face detector's input is [1,192,192,3], not [1,128,128,3]"},
        {"detector in the landmark model's place",
         [&](const fs::path& p) {
             // Here the entry has the right name and loads as a model, and the refusal comes from
             // the shape of what it puts out.
             write_zip(p, {{"face_detector.tflite", detector}, {"face_landmarks_with_attention.tflite", detector}});
         },
         "the landmark model does not give 3 values for each of at least 468 points"},
        // An intact zip of models that load and run with their weights scrambled:
        // only the check on the probe face tells.
        {"scrambled weights",
         [&](const fs::path& p) {
             write_zip(p, {{"face_detector.tflite", detector},
                           {"face_landmarks_with_attention.tflite", with_shuffled_weights(landmarks)}});
         },
         "is damaged: "},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Numbered files, because the case names hold spaces and an apostrophe, and one path must
        // not be used by two cases.
        const fs::path path = dir / ("bundle" + std::to_string(i) + ".task");
        cases[i].make(path);
        LogCapture capture;
        // The constructor must not throw on a bad bundle: the reason is left in error and the
        // object stays usable.
        const EyeCheck check(path.string());
        EXPECT_FALSE(check.MEDIAPIPE_AVAILABLE) << cases[i].name;
        // Missing and damaged are told apart (the user's warning says which).
        EXPECT_EQ(check.model, cases[i].name == "a folder" ? EyeCheck::Model::missing : EyeCheck::Model::damaged)
            << cases[i].name;
        EXPECT_NE(check.error.find(cases[i].expected), std::string::npos)
            << cases[i].name << ": " << check.error;
        EXPECT_TRUE(logged(capture, "ERROR Could not initialize MediaPipe FaceLandmarker: " + check.error))
            << cases[i].name;
        // Only the blur check runs.
        EXPECT_FALSE(are_eyes_closed(check, data_photo("astronaut_eyes_closed.png")));
        // needs_review still answers true through the blur check, so a broken model does not stop
        // the review of photos.
        EXPECT_TRUE(needs_review(check, data_photo("focus/out_of_focus.jpg")));
    }
}

TEST(PhotoCheck, OneDecodeGivesTheAnswersAndLinesOfBothChecks) {
    const EyeCheck without(fresh_folder("without").string() + "/missing.task");
    for (const EyeCheck* check : {&eye_check(), &without}) {
        for (const char* name : {"astronaut.png", "astronaut_eyes_closed.png", "coffee.png"}) {
            const std::string path = data_photo(name);
            // The combined answer is held against the two checks run one by one, each reading the
            // photo for itself.
            EXPECT_EQ(needs_review(*check, path), is_blurry(path) || are_eyes_closed(*check, path)) << name;
        }
        EXPECT_TRUE(needs_review(*check, data_photo("focus/out_of_focus.jpg")));
        EXPECT_FALSE(needs_review(*check, data_photo("hubble_deep_field.jpg")));
        // This photo is sharp, so only its closed eyes can flag it: the answer is true with the
        // model and false without.
        EXPECT_EQ(needs_review(*check, data_photo("astronaut_eyes_closed.png")), check->MEDIAPIPE_AVAILABLE);

        const std::string unreadable = unreadable_files()[2];
        LogCapture capture;
        EXPECT_FALSE(needs_review(*check, unreadable));
        EXPECT_TRUE(logged(capture, "WARNING Could not read image for blur check: " + unreadable));
        // The eye check's error line must appear exactly when that check is on. Without a model
        // the blur warning stands alone, so an unreadable photo is not blamed on an eye check that
        // never ran.
        EXPECT_EQ(logged(capture, "ERROR Failed to process image with MediaPipe: " + unreadable +
                                      " - the file cannot be read as an image"),
                  check->MEDIAPIPE_AVAILABLE);
    }
}

TEST(EyeCheck, WorkersRunAtOnceWithTheirOwnNetworks) {
    const FaceLandmarker& landmarker = *eye_check().face_landmarker;
    const cv::Mat open = read_photo_for_analysis(data_photo("astronaut.png"));
    const cv::Mat closed = read_photo_for_analysis(data_photo("astronaut_eyes_closed.png"));
    // Worked out on one thread before the workers start, so they have a reference that no
    // concurrent call could have disturbed.
    const auto expected_open = mean_eye_aspect_ratios(landmarker, open);
    const auto expected_closed = mean_eye_aspect_ratios(landmarker, closed);
    std::vector<std::thread> workers;
    std::atomic<int> mismatches{0};
    for (int w = 0; w < 4; ++w) {
        // w is captured by value because the loop changes it while the threads run. The rest is
        // captured by reference and outlives the threads, which are joined in this scope.
        workers.emplace_back([&, w] {
            for (int round = 0; round < 3; ++round) {
                // Neighbouring workers take different photos and each worker alternates: worker 0
                // does open, closed, open and worker 1 the reverse. A buffer shared between
                // threads would then mix two different faces.
                const bool even = (w + round) % 2 == 0;
                const auto ratios = mean_eye_aspect_ratios(landmarker, even ? open : closed);
                // The ratios are compared exactly, without a tolerance: the same network on the
                // same pixels has to give the same doubles on any thread.
                if (ratios != (even ? expected_open : expected_closed)) ++mismatches;
            }
        });
    }
    // The counter is final only after the joins, and a thread destroyed while still joinable would
    // end the program.
    for (auto& t : workers) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}
