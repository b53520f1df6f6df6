// Decisions beside what other programs and the photographer wrote: one sidecar
// per file, labels, ratings, edits and keywords kept, copies that carry the
// original's sidecars, fresh sidecars from the photo's own XMP, and rejections
// made elsewhere read back. Real photos; every result read back with exiftool.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "copying/copy_job.h"
#include "copying/decision_sidecars.h"
#include "copying/destination_locks.h"
#include "copying/xmp_decision.h"
#include "deciding_copy.h"
#include "test_support.h"
#include "xmp_read_back.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

using Words = std::vector<std::string>;

// A fatal assertion ends just this void helper, so a failed command is reported with its full text
// while the calling test carries on.
void run_tool(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// The photo is a fresh copy in the temporary directory, so tests may rewrite its XMP without
// altering the fixture. copy_file throws when the target exists, so each name can be used once per
// TempDir.
std::string others_photo(const TempDir& dir, const std::string& fixture, const std::string& name) {
    const fs::path path = dir.path() / "src" / name;
    fs::create_directories(path.parent_path());
    fs::copy_file(std::string(ORVANTA_TEST_DATA) + "/" + fixture, path);
    return path.string();
}

// A sidecar another program wrote, from exiftool assignments.
void foreign_sidecar(const std::string& sidecar, const std::string& tags) {
    // The tags reach the shell unquoted, so a value with a pipe must bring its own quotes, as
    // 'Places|Paris' does. With -o exiftool refuses to replace an existing file. Its messages are
    // discarded, but its exit status is still checked.
    run_tool("exiftool -q -q -o '" + sidecar + "' " + tags + " 2>/dev/null");
}

// The photographer's own marks, as a colour-labelling, rating, keywording program leaves them.
const char* const PHOTOGRAPHERS_MARKS =
    "-XMP:Label=Red -XMP:Rating=3 -XMP:Subject=Family -XMP:HierarchicalSubject='Places|Paris' "
    "-XMP-dc:Creator=Asha -XMP-dc:Rights=CC-BY-4.0";

// The rating is a parameter because a rejection turns it into -1 while the other marks must stay.
// Checking front() asks for the photographer's keywords ahead of those a decision adds.
void expect_photographers_marks(const XmpReadBack& back, const std::string& rating) {
    EXPECT_EQ(back.label, "Red") << back.tags.dump();
    EXPECT_EQ(back.rating, rating) << back.tags.dump();
    EXPECT_EQ(back.subject.front(), "Family") << back.tags.dump();
    EXPECT_EQ(back.hierarchical.front(), "Places|Paris") << back.tags.dump();
    EXPECT_EQ(back.tags.value("Creator", ""), "Asha");
    EXPECT_EQ(back.tags.value("Rights", ""), "CC-BY-4.0");
}

}  // namespace

// The names differ only in extension, so IMG_0014.xmp could belong to either photo, while
// IMG_0014.jpg.xmp and IMG_0014.png.xmp cannot be confused.
TEST(OthersMetadata, TwoPhotosOfOneStemEachGetTheirOwnSidecarUnderTheNameDarktableReads) {
    TempDir dir("xmp_same_stem");
    const std::string jpeg = others_photo(dir, "images/orientation_6.jpg", "IMG_0014.jpg");
    const std::string png = others_photo(dir, "images/grey_gradient.png", "IMG_0014.png");
    // The one sidecar an earlier version wrote for both, rejecting them both.
    ASSERT_EQ(write_decision_sidecar(dir.file("src/IMG_0014.xmp"), {{}, {}, true}), "");

    const std::vector<DecidedPhoto> decided = decided_photos({{"Trip", {jpeg}}}, {png});
    EXPECT_EQ(sidecar_count(decided), 2u);
    EXPECT_EQ(write_decision_sidecars(decided).written, 2u);
    // An empty rating shows that the rejection in the shared sidecar did not leak into the
    // selected photo's new one.
    EXPECT_EQ(read_xmp(jpeg + ".xmp").rating, "");
    EXPECT_EQ(read_xmp(jpeg + ".xmp").subject, Words{"Trip"});
    EXPECT_EQ(read_xmp(png + ".xmp").rating, "-1");
    EXPECT_EQ(read_xmp(png + ".xmp").subject, Words{});
    // The shared stem sidecar speaks for neither; each photo's own is read.
    EXPECT_EQ(rejected_elsewhere({jpeg, png}), PhotoList{png});
    // With the PNG's own sidecar gone, the remaining -1 stands in the shared IMG_0014.xmp, which
    // must not count for either photo.
    fs::remove(png + ".xmp");
    EXPECT_EQ(rejected_elsewhere({jpeg, png}), PhotoList{}) << "a stem two photos share decides nothing";
}

// One sidecar goes through selection, rejection and selection again, so each write has to preserve
// what the one before it left.
TEST(OthersMetadata, LabelsRatingsAndKeywordsOfOthersStayThroughSelectionAndRejection) {
    TempDir dir("xmp_kept");
    const std::string raw = others_photo(dir, "raw/cat.dng", "IMG_0020.dng");
    const std::string sidecar = sidecar_path_for(raw);
    foreign_sidecar(sidecar, PHOTOGRAPHERS_MARKS);
    // An earlier version's review keyword with its pipes in the flat list.
    run_tool("exiftool -q -q -overwrite_original '-XMP:Subject+=Orvanta|Review|Blurry' '" + sidecar + "'");

    ASSERT_EQ(write_decision_sidecar(sidecar, {"Trip", {"Blurry"}, false}), "");
    XmpReadBack back = read_xmp(sidecar);
    expect_photographers_marks(back, "3");
    // The piped keyword added above is gone from the flat list, and Blurry stands there once as a
    // plain word. The hierarchical list carries the same decision under the Orvanta prefix.
    EXPECT_EQ(back.subject, (Words{"Family", "Trip", "Blurry"}));
    EXPECT_EQ(back.hierarchical, (Words{"Places|Paris", "Orvanta|Trip", "Orvanta|Review|Blurry"}));

    // A rejection needs the -1; the stars it replaces come back with a later selection.
    ASSERT_EQ(write_decision_sidecar(sidecar, {{}, {}, true}), "");
    expect_photographers_marks(read_xmp(sidecar), "-1");
    // This call passes just the path and the new decision, so the 3 stars have to be recovered
    // from what the rejecting write left behind.
    ASSERT_EQ(write_decision_sidecar(sidecar, {"Best", {}, false}), "");
    expect_photographers_marks(read_xmp(sidecar), "3");

    // The same in a copy that holds its decision itself.
    const std::string jpeg = others_photo(dir, "images/orientation_6.jpg", "IMG_0021.jpg");
    // The same assignments now go into the JPEG's embedded XMP, so the marks reach the copy
    // without any sidecar.
    run_tool("exiftool -q -q -overwrite_original " + std::string(PHOTOGRAPHERS_MARKS) + " '" + jpeg + "'");
    const std::string copy = dir.file("dest/Trip/IMG_0021.jpg");
    const CopyJobResult result =
        copy_deciding(jpeg, copy, dir.file("dest"), XmpDecision{"Trip", {"Blurry"}, false});
    // A copy can succeed while its XMP step reports an error, so both are checked here and both
    // texts are printed.
    ASSERT_TRUE(result.ok && result.xmp_error.empty()) << result.reason << result.xmp_error;
    back = read_xmp(copy);
    expect_photographers_marks(back, "3");
    EXPECT_EQ(back.subject, (Words{"Family", "Trip", "Blurry"}));
}

TEST(OthersMetadata, ACopyCarriesTheOriginalsSidecarsWithTheirEditMergedWithTheDecision) {
    struct Case {
        const char* fixture;
        const char* name;
        // nullopt means copying without any decision, which differs from a decision that neither
        // selects nor rejects.
        std::optional<XmpDecision> decision;
        const char* rating;  // of the copy's sidecars
    } cases[] = {
        {"raw/cat.dng", "IMG_0030.dng", XmpDecision{"Trip", {}, false}, "4"},
        {"raw/cat.dng", "IMG_0031.dng", XmpDecision{{}, {}, true}, "-1"},
        {"raw/cat.dng", "IMG_0032.dng", std::nullopt, "4"},
        {"images/orientation_6.jpg", "IMG_0033.jpg", XmpDecision{"Trip", {}, false}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own directory, so no sidecar from an earlier case can be picked up.
        TempDir dir("xmp_carried");
        const std::string src = others_photo(dir, c.fixture, c.name);
        const char* const edit =
            "-XMP-crs:Exposure2012=+1.25 -XMP:Rating=4 -XMP:Subject=Family "
            "-XMP-dc:Creator=Asha -XMP-dc:Rights=CC-BY-4.0";
        foreign_sidecar(sidecar_path_for(src), edit);
        const bool raw = std::string(c.name).ends_with(".dng");
        // The RAW gets a second sidecar under its stem, so IMG_0030.dng has both IMG_0030.dng.xmp
        // and IMG_0030.xmp, and the copy must end up with both. The JPEG case has just the first
        // kind.
        if (raw) foreign_sidecar(stem_sidecar_path_for(src), edit);
        const std::string copy = dir.file(std::string("dest/Trip/") + c.name);

        const CopyJobResult result = copy_deciding(src, copy, dir.file("dest"), c.decision);
        ASSERT_TRUE(result.ok && result.xmp_error.empty()) << result.reason << result.xmp_error;
        std::vector<std::string> carried = {sidecar_path_for(copy)};
        if (raw) carried.push_back(stem_sidecar_path_for(copy));
        for (const std::string& sidecar : carried) {
            SCOPED_TRACE(sidecar);
            const XmpReadBack back = read_xmp(sidecar);
            // The dumped value is searched so that the check holds whether the exposure reads back
            // as the number 1.25 or as text with a plus sign.
            EXPECT_NE(back.tags["Exposure2012"].dump().find("1.25"), std::string::npos) << back.tags.dump();
            EXPECT_EQ(back.rating, c.rating);
            EXPECT_EQ(back.tags.value("Creator", ""), "Asha");
            EXPECT_EQ(back.tags.value("Rights", ""), "CC-BY-4.0");
            // A rejection and a missing decision both leave the keywords at Family; they differ in
            // the rating, -1 against the original 4.
            const bool selected = c.decision && !c.decision->rejected;
            EXPECT_EQ(back.subject, (selected ? Words{"Family", "Trip"} : Words{"Family"}));
        }
        // Without a decision there is nothing to merge, so the sidecar must arrive byte for byte.
        if (!c.decision) EXPECT_EQ(read_bytes(sidecar_path_for(copy)), read_bytes(sidecar_path_for(src)));
    }
}

TEST(OthersMetadata, ANewSidecarStartsFromThePhotosOwnXmp) {
    TempDir dir("xmp_fresh");
    const std::string png = others_photo(dir, "images/grey_gradient.png", "IMG_0040.png");
    const std::string raw = others_photo(dir, "raw/cat.dng", "IMG_0041.dng");
    for (const std::string& photo : {png, raw})
        run_tool("exiftool -q -q -overwrite_original " + std::string(PHOTOGRAPHERS_MARKS) + " '" + photo +
                 "'");
    // Taken after the marks were embedded, so the later comparison covers just what writing the
    // decision does to the PNG.
    const std::string png_before = read_bytes(png);

    ASSERT_EQ(write_decision_sidecars(decided_photos({{"Trip", {png}}}, {})).written, 1u);
    expect_photographers_marks(read_xmp(sidecar_path_for(png)), "3");
    EXPECT_EQ(read_xmp(sidecar_path_for(png)).subject, (Words{"Family", "Trip"}));
    EXPECT_EQ(read_bytes(png), png_before);

    // A RAW's copy, which holds no decision itself, gets a sidecar from the RAW's XMP.
    const std::string copy = dir.file("dest/Trip/IMG_0041.dng");
    const CopyJobResult result = copy_deciding(raw, copy, dir.file("dest"), XmpDecision{"Trip", {}, false});
    ASSERT_TRUE(result.ok && result.xmp_error.empty()) << result.reason << result.xmp_error;
    expect_photographers_marks(read_xmp(sidecar_path_for(copy)), "3");
    // The decision went to the sidecar, so the copied RAW must still match its source exactly.
    EXPECT_EQ(read_bytes(copy), read_bytes(raw));
}

TEST(OthersMetadata, RejectionsMadeElsewhereAreReadFromEitherSidecarOrThePhoto) {
    TempDir dir("xmp_elsewhere");
    const std::string in_sidecar = others_photo(dir, "raw/cat.dng", "A.dng");  // darktable's A.dng.xmp
    const std::string in_stem = others_photo(dir, "raw/cat.dng", "B.dng");     // Lightroom's B.xmp
    const std::string embedded = others_photo(dir, "images/orientation_6.jpg", "C.jpg");  // in the JPEG
    const std::string rated =
        others_photo(dir, "images/orientation_1.jpg", "D.jpg");  // 2 stars: not a rejection
    const std::string pair_jpeg = others_photo(dir, "raw/pair/DSC_0001.jpg", "E.jpg");  // its RAW rejected
    const std::string pair_raw = others_photo(dir, "raw/pair/DSC_0001.dng", "E.dng");
    const std::string overruled =
        others_photo(dir, "images/grey_gradient.png", "F.png");  // own sidecar says 0
    foreign_sidecar(sidecar_path_for(in_sidecar), "-XMP:Rating=-1");
    foreign_sidecar(stem_sidecar_path_for(in_stem), "-XMP:Rating=-1");
    // Both files get an embedded -1: for C.jpg it is the sole verdict, while F.png also gets a
    // sidecar that contradicts it.
    run_tool("exiftool -q -q -overwrite_original -XMP:Rating=-1 '" + embedded + "' '" + overruled + "'");
    run_tool("exiftool -q -q -overwrite_original -XMP:Rating=2 '" + rated + "'");
    foreign_sidecar(sidecar_path_for(pair_raw), "-XMP:Rating=-1");
    // A rating of 0 in the photo's own sidecar outranks the embedded -1, so F.png must be missing
    // from the result.
    foreign_sidecar(sidecar_path_for(overruled), "-XMP:Rating=0");

    const PhotoList photos = {in_sidecar, in_stem, embedded, rated, pair_jpeg, overruled};
    // The RAW is not in the list itself; the map ties it to E.jpg, which is reported in its place.
    // The result keeps the order of the photos passed in, without the rated D.jpg and the
    // overruled F.png.
    EXPECT_EQ(rejected_elsewhere(photos, {{pair_jpeg, pair_raw}}),
              (PhotoList{in_sidecar, in_stem, embedded, pair_jpeg}));
}
