// The eye check on real faces: the photos of ../shared/faces beside the
// checkout, each face labelled by a person as open, closed or winking. The
// attention mesh must read every labelled face the way the label says, by the
// analysis's default limit; the plain 468-point mesh could not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <nlohmann/json.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/image_analysis.h"
#include "face_model_files.h"
#include "vision/face_landmarker.h"

using namespace orvanta;
using namespace orvanta::testing;

namespace {

namespace fs = std::filesystem;

fs::path faces_folder() { return fs::path(ORVANTA_SOURCE_ROOT) / ".." / "shared" / "faces"; }

struct LabelledPhoto {
    std::string name;
    std::vector<std::string> faces;  // "open", "closed" or "wink", left to right
};

// The labelled photos; skips (fails under CI) when the folder is not there.
std::vector<LabelledPhoto> labelled_photos() {
    const fs::path labels = faces_folder() / "labels.json";
    std::ifstream in(labels);
    if (!in) return {};
    const auto json = nlohmann::json::parse(in);
    std::vector<LabelledPhoto> photos;
    for (const auto& [name, entry] : json.at("photos").items()) {
        photos.push_back({name, entry.at("faces").get<std::vector<std::string>>()});
    }
    return photos;
}

#define REQUIRE_REAL_FACES(photos)                                                                 \
    do {                                                                                           \
        if ((photos).empty()) {                                                                    \
            if (std::getenv("CI") != nullptr) FAIL() << "no labelled faces in " << faces_folder(); \
            GTEST_SKIP() << "no labelled faces in " << faces_folder();                             \
        }                                                                                          \
    } while (false)

// The faces found in a photo, left to right as the labels list them.
std::vector<FaceFinding> faces_left_to_right(const FaceLandmarker& landmarker, const std::string& name) {
    const cv::Mat photo = read_photo_for_analysis((faces_folder() / name).string());
    EXPECT_FALSE(photo.empty()) << name;
    auto faces = face_findings(landmarker, photo);
    std::sort(faces.begin(), faces.end(),
              [](const FaceFinding& a, const FaceFinding& b) { return a.x < b.x; });
    return faces;
}

const FaceLandmarker& landmarker(bool plain, bool second_pass) {
    static std::map<std::pair<bool, bool>, FaceLandmarker> made;
    const auto key = std::make_pair(plain, second_pass);
    if (auto found = made.find(key); found != made.end()) return found->second;
    FaceLandmarkerOptions options;
    options.plain_mesh = plain;
    options.second_pass = second_pass;
    return made.emplace(key, FaceLandmarker::from_bundle(face_bundle_path(), options)).first->second;
}

// The mean ratio of every labelled face by its label, and each winking
// face's two eyes, the closed one and the open one.
struct Ratios {
    std::vector<double> closed_faces, open_faces;
    std::vector<double> winking_eyes, open_eyes_of_winks;
};

Ratios measure(const FaceLandmarker& lm, const std::vector<LabelledPhoto>& photos, bool print) {
    Ratios r;
    for (const auto& photo : photos) {
        const auto faces = faces_left_to_right(lm, photo.name);
        EXPECT_EQ(faces.size(), photo.faces.size()) << photo.name << ": faces found";
        for (size_t i = 0; i < std::min(faces.size(), photo.faces.size()); ++i) {
            const FaceFinding& f = faces[i];
            const std::string& label = photo.faces[i];
            if (print) {
                std::cout << std::fixed << std::setprecision(3) << "  " << photo.name << " face " << i + 1
                          << " (" << label << "): eyes " << f.left_eye << " " << f.right_eye << ", mean "
                          << f.mean_eye() << "\n";
            }
            if (label == "wink") {
                r.winking_eyes.push_back(std::min(f.left_eye, f.right_eye));
                r.open_eyes_of_winks.push_back(std::max(f.left_eye, f.right_eye));
            } else {
                (label == "closed" ? r.closed_faces : r.open_faces).push_back(f.mean_eye());
            }
        }
    }
    return r;
}

double highest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
double lowest(const std::vector<double>& v) { return v.empty() ? 1 : *std::min_element(v.begin(), v.end()); }

}  // namespace

// Every face is found; every closed face reads below the default limit and
// every open face at or above it. A wink is told eye by eye: its closed eye
// reads below the limit, its open one above (the face's mean may go either way).
TEST(RealFaces, TheAttentionMeshReadsEveryLabelledFaceAsLabelled) {
    const auto photos = labelled_photos();
    REQUIRE_REAL_FACES(photos);
    std::cout << "attention mesh, one pass:\n";
    const Ratios r = measure(landmarker(false, false), photos, true);
    ASSERT_FALSE(r.closed_faces.empty());
    ASSERT_FALSE(r.open_faces.empty());
    const double limit = AnalysisLimits{}.eye;
    EXPECT_LT(highest(r.closed_faces), limit) << "a closed face reads open";
    EXPECT_GE(lowest(r.open_faces), limit) << "an open face reads closed";
    EXPECT_LT(highest(r.winking_eyes), limit) << "a wink's closed eye reads open";
    EXPECT_GE(lowest(r.open_eyes_of_winks), limit) << "a wink's open eye reads closed";
    std::cout << "closed faces up to " << highest(r.closed_faces) << ", open faces from "
              << lowest(r.open_faces) << "; winking eyes up to " << highest(r.winking_eyes) << "\n";
}

// The plain mesh draws an open almond over a closed lid: no limit at all
// separates what is closed (closed faces, winking eyes) from what is open
// (open faces, the open eye of a wink), with one pass or two.
TEST(RealFaces, ThePlainMeshCannotTellThemApart) {
    const auto photos = labelled_photos();
    REQUIRE_REAL_FACES(photos);
    for (const bool second_pass : {false, true}) {
        std::cout << "plain mesh, " << (second_pass ? "two passes" : "one pass") << ":\n";
        const Ratios r = measure(landmarker(true, second_pass), photos, true);
        const double closed = std::max(highest(r.closed_faces), highest(r.winking_eyes));
        const double open = std::min(lowest(r.open_faces), lowest(r.open_eyes_of_winks));
        EXPECT_GE(closed, open) << "second pass " << second_pass;
    }
}

// The verdict does not hang on how the face lies in the frame: turned a
// quarter and scaled by 0.7 and 1.3, closed stays closed and open stays open.
TEST(RealFaces, TheVerdictHoldsWhenThePhotoIsTurnedOrScaled) {
    const auto photos = labelled_photos();
    REQUIRE_REAL_FACES(photos);
    const double limit = AnalysisLimits{}.eye;
    for (const auto& [name, closed] : {std::pair{"both_blink.jpg", true}, std::pair{"granger.jpg", false}}) {
        const cv::Mat photo = read_photo_for_analysis((faces_folder() / name).string());
        ASSERT_FALSE(photo.empty()) << name;
        for (const bool turned : {false, true}) {
            for (const double scale : {0.7, 1.3}) {
                cv::Mat variant;
                cv::resize(photo, variant, cv::Size(), scale, scale, cv::INTER_AREA);
                if (turned) cv::rotate(variant, variant, cv::ROTATE_90_CLOCKWISE);
                const auto faces = face_findings(landmarker(false, false), variant);
                ASSERT_EQ(faces.size(), 1u) << name << " turned " << turned << " scale " << scale;
                EXPECT_EQ(faces[0].mean_eye() < limit, closed)
                    << name << " turned " << turned << " scale " << scale << ": " << faces[0].mean_eye();
            }
        }
    }
}
