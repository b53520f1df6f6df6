// The face landmarker on whole photos: the fixture photos with their faces and
// closed eyes counted, bundles with and without the full-range detector, and the
// health check that tells intact models from damaged ones.

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "analysis/image_analysis.h"
#include "face_model_files.h"
#include "vision/face_landmarker.h"
#include "vision/flatbuffer_view.h"
#include "vision/landmarker_health.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

std::string fixture_photo(const std::string& name) {
    const std::string path = std::string(ORVANTA_TEST_DATA) + "/" + name;
    if (cv::imread(path).empty()) ADD_FAILURE() << "missing test photo " << path << ": run scripts/setup";
    return path;
}

std::string probe() { return std::string(ORVANTA_SOURCE_ROOT) + "/resources/eye_check_probe.png"; }

const FaceLandmarker& both_detectors() {
    static const FaceLandmarker instance = FaceLandmarker::from_bundle(face_bundle_path());
    return instance;
}

// How many faces the landmarker finds, how many of them have their eyes closed
// by the analysis's rule (mean eye aspect ratio below EYE_THRESHOLD), and
// whether the photo is blurry by the default limit.
struct Verdict {
    size_t faces = 0, closed = 0;
    bool blurry = false;
};

Verdict verdict(const FaceLandmarker& lm, const std::string& name) {
    Verdict v;
    const cv::Mat photo = read_photo_for_analysis(fixture_photo(name));
    v.blurry = laplacian_variance(photo) < BLUR_THRESHOLD;
    for (double ratio : mean_eye_aspect_ratios(lm, photo)) {
        ++v.faces;
        v.closed += ratio < EYE_THRESHOLD;
    }
    return v;
}

}  // namespace

// Every photo: the faces in it, all of which the landmarker must find (down to
// the 3 % faces of the 12-face photo, some of which the wide run alone scores
// below 0.5 and only a second look finds), and the faces with closed eyes. None
// is blurry, so a photo is up for review exactly when some eyes are closed.
TEST(FaceLandmarkerFixtures, FindsTheFacesAndEveryClosedPairOfEyes) {
    struct Case {
        const char* name;
        size_t faces, closed;
    };
    const std::vector<Case> cases = {
        {"astronaut.png", 1, 0},
        {"astronaut_eyes_closed.png", 1, 1},
        {"astronaut_exif_rotated.jpg", 1, 0},
        {"faces_open_and_closed.png", 2, 1},
        {"six_faces.png", 6, 0},
        {"group_1_open.jpg", 6, 0},
        {"group_1_one_closed.jpg", 6, 1},
        {"group_2_open.jpg", 9, 0},
        {"group_2_one_closed.jpg", 9, 1},
        {"group_3_open.jpg", 12, 0},
        {"group_3_one_closed.jpg", 12, 1},
    };
    for (const auto& c : cases) {
        const Verdict v = verdict(both_detectors(), c.name);
        EXPECT_EQ(v.faces, c.faces) << c.name;
        EXPECT_EQ(v.closed, c.closed) << c.name;
        EXPECT_FALSE(v.blurry) << c.name;
    }
}

// The former setting, kept for comparison: the short-range detector alone misses
// the small faces of group photos.
TEST(FaceLandmarkerFixtures, TheShortRangeDetectorAloneMissesSmallFaces) {
    const FaceLandmarker short_range = FaceLandmarker::from_bundle(face_bundle_path(), {false, 5});
    EXPECT_FALSE(short_range.uses_full_range());
    EXPECT_EQ(verdict(short_range, "astronaut.png").faces, 1u);
    EXPECT_EQ(verdict(short_range, "group_3_open.jpg").faces, 0u);
}

TEST(FaceLandmarkerBundle, ABundleWithoutTheFullRangeDetectorLoadsAndFindsLargeFaces) {
    const auto dir = fresh_folder("bundle_without_full_range");
    const auto& models = face_model_files();
    write_zip(dir / "two.task", {{FaceLandmarker::DETECTOR_ENTRY, models.at(FaceLandmarker::DETECTOR_ENTRY)},
                                 {FaceLandmarker::ATTENTION_LANDMARKS_ENTRY, models.at(FaceLandmarker::ATTENTION_LANDMARKS_ENTRY)}});
    const FaceLandmarker two = FaceLandmarker::from_bundle((dir / "two.task").string());
    EXPECT_FALSE(two.uses_full_range());
    EXPECT_EQ(two.max_faces(), DEFAULT_MAX_FACES);
    EXPECT_EQ(verdict(two, "astronaut_eyes_closed.png").closed, 1u);
    EXPECT_EQ(verdict(two, "six_faces.png").faces, 6u);
    EXPECT_FALSE(landmarker_health_problem(two, probe()));

    EXPECT_TRUE(both_detectors().uses_full_range());
    // A full-range entry that is not a model is an error, not a silent fallback.
    write_zip(dir / "bad.task", {{FaceLandmarker::DETECTOR_ENTRY, models.at(FaceLandmarker::DETECTOR_ENTRY)},
                                 {FaceLandmarker::ATTENTION_LANDMARKS_ENTRY, models.at(FaceLandmarker::ATTENTION_LANDMARKS_ENTRY)},
                                 {FaceLandmarker::FULL_RANGE_DETECTOR_ENTRY, Bytes(64, 7)}});
    try {
        FaceLandmarker::from_bundle((dir / "bad.task").string());
        ADD_FAILURE() << "a damaged full-range detector was accepted";
    } catch (const ModelFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(FaceLandmarker::FULL_RANGE_DETECTOR_ENTRY), std::string::npos)
            << e.what();
    }
    // A short-range detector in the full-range entry has the wrong input.
    write_zip(dir / "swapped.task",
              {{FaceLandmarker::DETECTOR_ENTRY, models.at(FaceLandmarker::DETECTOR_ENTRY)},
               {FaceLandmarker::ATTENTION_LANDMARKS_ENTRY, models.at(FaceLandmarker::ATTENTION_LANDMARKS_ENTRY)},
               {FaceLandmarker::FULL_RANGE_DETECTOR_ENTRY, models.at(FaceLandmarker::DETECTOR_ENTRY)}});
    EXPECT_THROW(FaceLandmarker::from_bundle((dir / "swapped.task").string()), ModelFormatError);
}

TEST(LandmarkerHealth, TheIntactModelsPassOnTheProbe) {
    EXPECT_EQ(landmarker_health_problem(both_detectors(), probe()), std::nullopt);
    // The tolerance tells open eyes from closed ones: the closed-eyed astronaut fails.
    const auto closed = landmarker_health_problem(both_detectors(), fixture_photo("astronaut_eyes_closed.png"));
    ASSERT_TRUE(closed);
    EXPECT_NE(closed->find("eye aspect ratios 0.0"), std::string::npos) << *closed;
    const auto no_face = landmarker_health_problem(both_detectors(), fixture_photo("coffee.png"));
    ASSERT_TRUE(no_face);
    EXPECT_NE(no_face->find("find 0 faces"), std::string::npos) << *no_face;
    const auto missing = landmarker_health_problem(both_detectors(), probe() + ".absent");
    ASSERT_TRUE(missing);
    EXPECT_NE(missing->find("cannot be read"), std::string::npos) << *missing;
}

// Models whose weights were shuffled load, run, and fail the check: whichever
// model was damaged, the faces found or their eyes are wrong.
TEST(LandmarkerHealth, ModelsWithShuffledWeightsLoadButFailTheCheck) {
    const auto dir = fresh_folder("landmarker_health");
    const std::vector<std::vector<std::string>> damaged = {
        {FaceLandmarker::ATTENTION_LANDMARKS_ENTRY},
        {FaceLandmarker::DETECTOR_ENTRY, FaceLandmarker::FULL_RANGE_DETECTOR_ENTRY},
        {FaceLandmarker::DETECTOR_ENTRY, FaceLandmarker::FULL_RANGE_DETECTOR_ENTRY, FaceLandmarker::ATTENTION_LANDMARKS_ENTRY},
    };
    for (const auto& names : damaged) {
        auto entries = face_model_files();
        std::string label;
        for (const auto& name : names) {
            entries[name] = with_shuffled_weights(entries[name]);
            label += name + " ";
        }
        EXPECT_NE(entries, face_model_files());
        write_zip(dir / "shuffled.task", entries);
        const FaceLandmarker shuffled = FaceLandmarker::from_bundle((dir / "shuffled.task").string());
        const auto problem = landmarker_health_problem(shuffled, probe());
        EXPECT_TRUE(problem) << "shuffled: " << label;
        if (problem) EXPECT_NE(problem->find("probe photo"), std::string::npos) << *problem;
    }
}

// A thread that is done with the landmarker frees its networks; should it use
// the landmarker again, it builds them anew and gets the same faces.
TEST(FaceLandmarkerFixtures, AThreadThatReleasedItsNetworksBuildsThemAgain) {
    const FaceLandmarker& lm = both_detectors();
    const Verdict before = verdict(lm, "group_1_one_closed.jpg");
    lm.release_networks();
    lm.release_networks();
    const Verdict after = verdict(lm, "group_1_one_closed.jpg");
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.closed, before.closed);
}
