/*
 * Checks how findings about photos are judged, counted, written to JSON and read back. Small
 * builders make findings by hand, so the judging tests need neither a photo nor a model. Limits
 * are passed in at each query and not kept with the findings, so the same store answers
 * differently under other limits. The tests of current findings use real temporary files, because
 * find_current compares an entry's stamp with the file on disk. An entry's version comes before
 * its figures: findings of another version are not judged at all.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "analysis/findings.h"
#include "test_support.h"

using namespace orvanta;
using orvanta::testing::TempDir;

namespace {

// The first four numbers are the box as fractions of the photo; the eyes' ratios follow, then the
// left and the right eye's centre.
FaceFinding face(double left, double right) { return {0.1, 0.2, 0.3, 0.4, left, right, 0.32, 0.3, 0.18, 0.3}; }

// The stamp is made up, so a test that asks for current findings has to replace it. focus_on_faces
// and version keep their defaults.
PhotoFindings findings(double sharpness, std::vector<FaceFinding> faces, bool eyes_checked = true) {
    return {{1234, 5678}, sharpness, eyes_checked, std::move(faces)};
}

// The temporary stream closes at the end of the statement, so the content is written before a
// following stamp_of looks at the file.
void write(const std::filesystem::path& path, const std::string& content) { std::ofstream(path) << content; }

}  // namespace

TEST(Findings, ReasonsFollowTheLimitsAndExactlyALimitPasses) {
    const AnalysisLimits limits;  // 35 and 0.12
    ASSERT_EQ(limits, (AnalysisLimits{35, 0.12}));
    PhotoFindings faces_soft = findings(20, {face(0.3, 0.3)});
    faces_soft.focus_on_faces = true;
    // Sharpness 1 and ratios of 0.05 are under both default limits, so the empty reasons expected
    // below can come from the version alone.
    PhotoFindings former = findings(1, {face(0.05, 0.05)});
    former.version = FINDINGS_VERSION - 1;
    struct Case {
        PhotoFindings findings;
        ReviewReasons expected;  // blurry, focus missed, closed faces, faces
    };
    // Both comparisons are strict, and a face is judged by the mean of its two eyes: (0.11 + 0.12)
    // / 2 = 0.115 is under 0.12.
    const std::vector<Case> cases = {
        {findings(34.9, {}), {true, false, 0, 0}},
        {findings(35.0, {}), {false, false, 0, 0}},
        {findings(500, {face(0.3, 0.3), face(0.11, 0.12), face(0.12, 0.12)}),
         {false, false, 1, 3}},  // 0.115 closed; 0.12 open
        {findings(20, {face(0.05, 0.05)}), {true, false, 1, 1}},
        {faces_soft, {false, true, 0, 1}},  // judged on the faces: its own reason
        {findings(500, {face(0.05, 0.05)}, false), {false, false, 0, 0}},  // no eye check: no faces counted
        {former, {}},  // another measure's figure is not judged
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(review_reasons(cases[i].findings, limits), cases[i].expected) << "case " << i;
    }
    EXPECT_EQ(review_reasons(findings(150, {face(0.25, 0.25)}), {200, 0.3}),
              (ReviewReasons{true, false, 1, 1}));
    EXPECT_TRUE(review_reasons(faces_soft, limits).out_of_focus());
}

TEST(Findings, CountsUnderOtherLimitsMatchTheFlaggedPhotos) {
    FindingsStore store;
    store.put("/a.jpg", findings(20, {}));
    store.put("/b.jpg", findings(400, {face(0.1, 0.1), face(0.3, 0.3)}));
    store.put("/c.jpg", findings(150, {face(0.25, 0.22)}));
    store.put("/d.jpg", findings(30, {face(0.1, 0.1)}));
    // The last pair of limits flags nothing: the lowest sharpness here is 20 and the lowest mean
    // ratio 0.1.
    for (const AnalysisLimits limits : {AnalysisLimits{}, AnalysisLimits{200, 0.3}, AnalysisLimits{10, 0.05}}) {
        const FindingsStore::Counts counts = store.count(limits);
        EXPECT_EQ(counts.flagged, static_cast<int>(store.flagged(limits).size()));
    }
    // The order is blurry, closed eyes, flagged. /a.jpg and /d.jpg are under 35, /b.jpg and /d.jpg
    // have a face under 0.12; /d.jpg has both reasons but is flagged once, hence 3 and not 4.
    EXPECT_EQ(store.count({}), (FindingsStore::Counts{2, 2, 3}));
    EXPECT_EQ(store.flagged({}), (std::vector<std::string>{"/a.jpg", "/b.jpg", "/d.jpg"}));
    // /c.jpg now joins on both counts: 150 < 200, and (0.25 + 0.22) / 2 = 0.235 < 0.3.
    EXPECT_EQ(store.count({200, 0.3}), (FindingsStore::Counts{3, 3, 4}));
}

TEST(Findings, SurviveTheirFileAndAChangedPhotoHasNoCurrentFindings) {
    const TempDir dir("findings");
    const auto photo = dir.path() / "shot.jpg";
    write(photo, "first");
    const auto stamp = stamp_of(photo.string());
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5u);

    FindingsStore store;
    PhotoFindings found = findings(42.5, {face(0.12, 0.31)});
    // Without the real stamp, find_current would take the photo for a changed one.
    found.stamp = *stamp;
    store.put(photo.string(), found);
    // A name that is not UTF-8 goes through the file byte for byte.
    store.put("/photos/caf\xe9.jpg", findings(300, {}, false));

    const std::string file = findings_file_for((dir.path() / "shoot.json").string());
    EXPECT_EQ(file, (dir.path() / "shoot.json.analysis.json").string());
    std::string error;
    ASSERT_TRUE(write_json_file(file, store.to_json(), error)) << error;
    const JsonReadResult read = read_json_file(file);
    ASSERT_EQ(read.status, JsonReadStatus::ok) << read.error;
    // Starts at a value that cannot be a count, so the 0 below shows that from_json wrote it.
    int skipped = -1;
    const FindingsStore again = FindingsStore::from_json(read.value, &skipped);
    EXPECT_EQ(skipped, 0);
    ASSERT_EQ(again.size(), 2u);
    ASSERT_NE(again.find(photo.string()), nullptr);
    EXPECT_EQ(*again.find(photo.string()), found);
    EXPECT_NE(again.find("/photos/caf\xe9.jpg"), nullptr);
    EXPECT_NE(again.find_current(photo.string()), nullptr);

    // The content grows from 5 to 15 bytes, so the stamp differs even if the clock is too coarse
    // to give another modification time.
    write(photo, "changed content");
    EXPECT_EQ(again.find_current(photo.string()), nullptr) << "a changed file is analysed again";
    std::filesystem::remove(photo);
    EXPECT_EQ(again.find_current(photo.string()), nullptr);
    EXPECT_NE(again.find(photo.string()), nullptr);
}

TEST(Findings, DamagedEntriesAreLeftOutAndTheRestKept) {
    // The entries carry no version and take the file's. find hides findings of another version, so
    // this 2 has to follow FINDINGS_VERSION when that is raised.
    const JsonReadResult parsed = parse_json_text(R"({"version": 2, "photos": {
        "/good.jpg": {"size": 1, "modified_ns": 2, "sharpness": 3.5, "eyes_checked": true,
                      "faces": [{"box": [0.1, 0.2, 0.3, 0.4], "eyes": [0.1, null], "eye_centres": [0.3, 0.3, 0.2, 0.3]}]},
        "/no_size.jpg": {"modified_ns": 2, "sharpness": 3.5, "eyes_checked": true, "faces": []},
        "/bad_box.jpg": {"size": 1, "modified_ns": 2, "sharpness": 3.5, "eyes_checked": true,
                         "faces": [{"box": [1, 2, 3], "eyes": [0.1, 0.2], "eye_centres": [0.3, 0.3, 0.2, 0.3]}]},
        "/text.jpg": {"size": 1, "modified_ns": 2, "sharpness": "sharp", "eyes_checked": true, "faces": []},
        "/negative.jpg": {"size": -1, "modified_ns": 2, "sharpness": 3.5, "eyes_checked": true, "faces": []},
        "/list.jpg": [1, 2]
    }})");
    ASSERT_EQ(parsed.status, JsonReadStatus::ok) << parsed.error;
    int skipped = 0;
    const FindingsStore store = FindingsStore::from_json(parsed.value, &skipped);
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(skipped, 5);
    ASSERT_NE(store.find("/good.jpg"), nullptr);
    const FaceFinding& good = store.find("/good.jpg")->faces.at(0);
    EXPECT_EQ(good.width, 0.3);
    EXPECT_EQ(good.left_eye, 0.1);
    EXPECT_TRUE(std::isnan(good.right_eye)) << "null stands for a ratio that could not be measured";
    EXPECT_EQ(good.right_eye_x, 0.2);
    // The measured eye's 0.1 is under the default 0.12, so the face is open here only because the
    // other eye is unmeasured.
    EXPECT_EQ(review_reasons(*store.find("/good.jpg"), {}).closed_faces, 0) << "an unmeasured ratio counts as open";
    // A root that is no object, photos of the wrong type and missing photos each give an empty
    // store, not an exception.
    for (const char* text : {"[]", "5", R"({"photos": 3})", "{}"}) {
        EXPECT_EQ(FindingsStore::from_json(parse_json_text(text).value).size(), 0u) << text;
    }
}

// Findings of the former measure and models (a file of version 1, or an entry
// that says so) are kept as they were but never judged: the photo is stale and
// analysed again, and its figures count under no limit.
TEST(Findings, FindingsOfAnotherVersionAreStaleAndNotJudged) {
    const TempDir dir("findings_version");
    const auto photo = dir.path() / "shot.jpg";
    write(photo, "pixels");
    const auto stamp = stamp_of(photo.string());
    ASSERT_TRUE(stamp);
    // The entry bears the photo's true size and time, so the version is the one thing that can
    // make it stale.
    const std::string entry = R"({"size": )" + std::to_string(stamp->size) + R"(, "modified_ns": )" +
                              std::to_string(stamp->modified_ns) +
                              R"(, "sharpness": 16, "eyes_checked": true, "faces": []})";
    const std::string file_v1 = R"({"version": 1, "photos": {")" + photo.string() + R"(": )" + entry + "}}";
    const FindingsStore former = FindingsStore::from_json(parse_json_text(file_v1).value);
    // size counts the stale entry while find does not return it; is_stale tells it from a photo
    // that was never analysed.
    ASSERT_EQ(former.size(), 1u);
    EXPECT_EQ(former.find(photo.string()), nullptr);
    EXPECT_EQ(former.find_current(photo.string()), nullptr);
    EXPECT_TRUE(former.is_stale(photo.string())) << "findings of version 1 are made again";
    EXPECT_EQ(former.count({}), (FindingsStore::Counts{0, 0, 0}));
    EXPECT_TRUE(former.flagged({}).empty());
    // Written again, the entry says which version made it.
    const OrderedJson written = former.to_json();
    EXPECT_EQ(written["version"], FINDINGS_VERSION);
    // The entry's own version wins over the file's when read back. Without it, saving old findings
    // in a new file would make them pass as current.
    EXPECT_EQ(written["photos"][photo.string()]["version"], 1);
    EXPECT_TRUE(FindingsStore::from_json(written).is_stale(photo.string()));

    // The same entry in a file of this version is current.
    const std::string file_now = R"({"version": )" + std::to_string(FINDINGS_VERSION) + R"(, "photos": {")" +
                                 photo.string() + R"(": )" + entry + "}}";
    const FindingsStore current = FindingsStore::from_json(parse_json_text(file_now).value);
    ASSERT_NE(current.find_current(photo.string()), nullptr);
    EXPECT_FALSE(current.is_stale(photo.string()));
    // The same figure that counted nowhere above is now judged: 16 < 35, so one blurry photo and
    // one flagged.
    EXPECT_EQ(current.count({}), (FindingsStore::Counts{1, 0, 1}));
}
