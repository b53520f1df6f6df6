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

#define REQUIRE_REAL_FACES(photos)                                                                   \
    do {                                                                                             \
        if ((photos).empty()) {                                                                      \
            if (std::getenv("CI") != nullptr) FAIL() << "no labelled faces in " << faces_folder();   \
            GTEST_SKIP() << "no labelled faces in " << faces_folder();                               \
        }                                                                                            \
    } while (false)

// The faces found in a photo, left to right as the labels list them.
std::vector<FaceFinding> faces_left_to_right(const FaceLandmarker& landmarker, const std::string& name) {
    const cv::Mat photo = read_photo_for_analysis((faces_folder() / name).string());
    EXPECT_FALSE(photo.empty()) << name;
    auto faces = face_findings(landmarker, photo);
    std::sort(faces.begin(), faces.end(), [](const FaceFinding& a, const FaceFinding& b) { return a.x < b.x; });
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

// Each eye's ratio of every labelled face, by label: "closed" and "open" take
// both eyes of their faces, a wink gives its lower eye to closed and its higher to open.
struct Ratios {
    std::vector<double> closed_eyes, open_eyes;
    std::vector<double> closed_faces, open_faces;  // the mean of both eyes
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
                std::cout << std::fixed << std::setprecision(3) << "  " << photo.name << " face " << i + 1 << " ("
                          << label << "): eyes " << f.left_eye << " " << f.right_eye << ", mean " << f.mean_eye()
                          << "\n";
            }
            if (label == "wink") {
                r.closed_eyes.push_back(std::min(f.left_eye, f.right_eye));
                r.open_eyes.push_back(std::max(f.left_eye, f.right_eye));
                continue;
            }
            auto& eyes = label == "closed" ? r.closed_eyes : r.open_eyes;
            eyes.push_back(f.left_eye);
            eyes.push_back(f.right_eye);
            (label == "closed" ? r.closed_faces : r.open_faces).push_back(f.mean_eye());
        }
    }
    return r;
}

double highest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
double lowest(const std::vector<double>& v) { return v.empty() ? 1 : *std::min_element(v.begin(), v.end()); }

}  // namespace

// Every face is found, every closed face (and every winking eye) reads below
// the default limit and every open face (and open eye) at or above it.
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
    EXPECT_LT(highest(r.closed_eyes), limit) << "a closed eye reads open";
    EXPECT_GE(lowest(r.open_eyes), limit) << "an open eye reads closed";
    std::cout << "closed faces up to " << highest(r.closed_faces) << ", open faces from " << lowest(r.open_faces)
              << "; closed eyes up to " << highest(r.closed_eyes) << ", open eyes from " << lowest(r.open_eyes)
              << "\n";
}

// The plain mesh draws an open almond over a closed lid: no limit at all
// separates its closed faces from its open ones, with one pass or two.
TEST(RealFaces, ThePlainMeshCannotTellThemApart) {
    const auto photos = labelled_photos();
    REQUIRE_REAL_FACES(photos);
    for (const bool second_pass : {false, true}) {
        std::cout << "plain mesh, " << (second_pass ? "two passes" : "one pass") << ":\n";
        const Ratios r = measure(landmarker(true, second_pass), photos, true);
        EXPECT_GE(highest(r.closed_eyes), lowest(r.open_eyes)) << "second pass " << second_pass;
    }
}
