// RAW+JPEG pairs: which files of a scan are one photo, where the RAW of a pair
// is found on disk, how a pair is copied, how Clean Missing treats half a pair,
// and the setting that turns pairing off.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "copying/copy_destination.h"
#include "file_tree.h"
#include "imaging/raw_pairs.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "test_support.h"
#include "utils/file_operations.h"

namespace fs = std::filesystem;
using namespace orvanta;
using orvanta::testing::LogCapture;
using orvanta::testing::TempDir;

// Each case goes from real files through the scan to the pairing. The pairs it expects are then
// asked for again by path alone, so the two ways of finding a RAW have to agree.
TEST(RawPairs, ScanFoldsEachRawIntoTheJpegOrHeicOfItsStem) {
    struct Case {
        const char* name;
        std::vector<std::string> files;  // below the source folder
        // Compared in order, as paths below the source folder. A RAW that found a partner is
        // missing here; one left over stays as a photo of its own.
        std::vector<std::string> photos;
        // From the leading photo to its RAW.
        std::map<std::string, std::string> partners;
    };
    // Where several files share a stem, one RAW goes to one leader. With a.cr2, a.dng and a.jpg
    // the JPEG takes a.cr2, and a.dng stays in the list; with a.dng, a.heic and a.jpg the JPEG
    // takes the RAW and the HEIC stays unpaired.
    const std::vector<Case> cases = {
        {"jpeg and raw", {"a.CR2", "a.jpg"}, {"a.jpg"}, {{"a.jpg", "a.CR2"}}},
        {"endings in any case", {"IMG_1.DNG", "IMG_1.JPEG"}, {"IMG_1.JPEG"}, {{"IMG_1.JPEG", "IMG_1.DNG"}}},
        {"heic and raw", {"p.heic", "p.nef"}, {"p.heic"}, {{"p.heic", "p.nef"}}},
        {"a jpeg leads before a heic",
         {"a.dng", "a.heic", "a.jpg"},
         {"a.heic", "a.jpg"},
         {{"a.jpg", "a.dng"}}},
        {"the first raw pairs, a second stays",
         {"a.cr2", "a.dng", "a.jpg"},
         {"a.dng", "a.jpg"},
         {{"a.jpg", "a.cr2"}}},
        {"stems differ in case", {"A.jpg", "a.dng"}, {"A.jpg", "a.dng"}, {}},
        {"other folder", {"a.dng", "sub/a.jpg"}, {"a.dng", "sub/a.jpg"}, {}},
        {"png, tiff and webp do not lead",
         {"a.dng", "a.png", "a.tif", "a.webp"},
         {"a.dng", "a.png", "a.tif", "a.webp"},
         {}},
        {"two raws alone", {"a.cr2", "a.dng"}, {"a.cr2", "a.dng"}, {}},
        {"a dotted stem is the whole stem",
         {"a.b.dng", "a.b.jpg", "a.jpg"},
         {"a.b.jpg", "a.jpg"},
         {{"a.b.jpg", "a.b.dng"}}},
        {"a dotted folder", {"x.y/a.dng", "x.y/a.jpg", "x.y/b"}, {"x.y/a.jpg"}, {{"x.y/a.jpg", "x.y/a.dng"}}},
        {"not photos stay out", {"a.jpg", "a.xmp", "a.dng.xmp"}, {"a.jpg"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("pairs");
        for (const std::string& file : c.files) orvanta::testing::write_with_folders(dir.path() / file, "x");
        // The closing slash is part of the prefix, so cutting root.size() characters leaves
        // "sub/a.jpg" and not "/sub/a.jpg".
        const std::string root = dir.path().string() + "/";
        const std::vector<std::string> scanned = find_photos(dir.path().string());
        const PairedPhotos paired = pair_raw_with_jpeg(scanned);
        std::vector<std::string> photos;
        for (const std::string& photo : paired.photos) photos.push_back(photo.substr(root.size()));
        EXPECT_EQ(photos, c.photos);
        std::map<std::string, std::string> partners;
        for (const auto& [photo, raw] : paired.raw_partners)
            partners[photo.substr(root.size())] = raw.substr(root.size());
        EXPECT_EQ(partners, c.partners);
        // Pairing off: the scan itself lists every photo file one by one.
        std::size_t photo_files = 0;
        // Adds 1 for a photo ending and 0 otherwise: a.jpg, a.xmp and a.dng.xmp count as 1,
        // because only the last ending matters.
        for (const std::string& file : c.files) photo_files += has_photo_extension(file);
        EXPECT_EQ(scanned.size(), photo_files);
        // Where the RAW lies, the disk says the same.
        for (const auto& [photo, raw] : c.partners) {
            // Asks only about photos that have a partner; the answer "none" is covered by the next
            // test.
            EXPECT_EQ(raw_partner_on_disk(root + photo), root + raw);
        }
    }
}

// The files are added step by step, so the order of the checks matters: a.jpg has no partner until
// a.dng is written further down.
TEST(RawPairs, PartnerOnDiskNeedsALeadingEndingAndARegularRawFile) {
    TempDir dir("partner");
    for (const char* file : {"a.jpg", "a.png", "b.jpg", "c.heif", "c.ARW"}) {
        orvanta::testing::write_with_folders(dir.path() / file, "x");
    }
    fs::create_directories(dir.path() / "b.dng");                          // a folder is no RAW
    fs::create_symlink(dir.path() / "missing.nef", dir.path() / "a.nef");  // nor is a broken link
    EXPECT_EQ(raw_partner_on_disk(dir.file("a.jpg")), std::nullopt);
    EXPECT_EQ(raw_partner_on_disk(dir.file("b.jpg")), std::nullopt);
    // The RAW ending may be in capitals, and .heif leads a pair just as .heic does.
    EXPECT_EQ(raw_partner_on_disk(dir.file("c.heif")), dir.file("c.ARW"));
    // A PNG never leads a pair, whatever lies beside it.
    orvanta::testing::write_with_folders(dir.path() / "a.dng", "x");
    // The same a.dng is refused to the PNG and given to the JPEG, so it is the ending of the
    // asking photo that decides.
    EXPECT_EQ(raw_partner_on_disk(dir.file("a.png")), std::nullopt);
    EXPECT_EQ(raw_partner_on_disk(dir.file("a.jpg")), dir.file("a.dng"));
    // A folder that does not exist gives no partner instead of an error.
    EXPECT_EQ(raw_partner_on_disk(dir.file("gone/a.jpg")), std::nullopt);

    // A finder lists a folder once: what it saw answers its later questions.
    RawPartnerFinder finder;
    // This first question fixes what the finder knows of the folder, at a time when d.NEF is not
    // there yet.
    EXPECT_EQ(finder.find(dir.file("d.jpg")), std::nullopt);
    orvanta::testing::write_with_folders(dir.path() / "d.NEF", "x");
    EXPECT_EQ(finder.find(dir.file("d.jpg")), std::nullopt);
    EXPECT_EQ(finder.find(dir.file("c.heif")), dir.file("c.ARW"));
    // A new finder lists the folder afresh and sees d.NEF. A finder should therefore live no
    // longer than its listing may be relied on.
    EXPECT_EQ(RawPartnerFinder().find(dir.file("d.jpg")), dir.file("d.NEF"));
}

// Checks the complete job list, order included: the JPEG's job comes directly before that of its
// RAW.
TEST(RawPairs, TheRawIsCopiedBesideItsJpegUnderTheNameTheJpegGot) {
    const std::map<std::string, std::string> raws = {{"/s/2024/a.jpg", "/s/2024/a.CR2"},
                                                     {"/x/IMG_9.jpg", "/x/IMG_9.dng"},
                                                     {"/y/IMG_9.jpg", "/y/IMG_9.dng"}};
    // Partners come from the map and not from the disk, so none of these paths has to exist.
    // /s/b.jpg is not in the map and gets a plain job without a pair.
    const RawPartnerOf partner = [&](const std::string& photo) -> std::optional<std::string> {
        auto found = raws.find(photo);
        return found == raws.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    const std::vector<CopyJob> jobs = build_copy_jobs(
        "/d", "/s", {{"Default", {"/s/2024/a.jpg", "/s/b.jpg", "/x/IMG_9.jpg"}}, {"Best", {"/y/IMG_9.jpg"}}},
        partner);
    // Both jobs of a pair carry it, so that their copies keep one stem.
    const auto paired = [](const std::string& photo, const std::string& photo_dest, const std::string& raw,
                           const std::string& src, const std::string& dest) {
        // The pair part is the same in both jobs and names the JPEG, the JPEG's destination and
        // the RAW; only src and dest tell the two jobs apart.
        return CopyJob{src, dest, std::nullopt, CopyPair{photo, photo_dest, raw}};
    };
    // A photo below the source /s keeps its subfolder, so /s/2024/a.jpg goes to Default/2024.
    // Those under /x and /y lie outside it and land directly in the album folder. The two
    // IMG_9.jpg go to different albums, so neither needs a number.
    const std::vector<CopyJob> expected = {
        paired("/s/2024/a.jpg", "/d/Default/2024/a.jpg", "/s/2024/a.CR2", "/s/2024/a.jpg",
               "/d/Default/2024/a.jpg"),
        paired("/s/2024/a.jpg", "/d/Default/2024/a.jpg", "/s/2024/a.CR2", "/s/2024/a.CR2",
               "/d/Default/2024/a.CR2"),
        {"/s/b.jpg", "/d/Default/b.jpg"},
        paired("/x/IMG_9.jpg", "/d/Default/IMG_9.jpg", "/x/IMG_9.dng", "/x/IMG_9.jpg",
               "/d/Default/IMG_9.jpg"),
        paired("/x/IMG_9.jpg", "/d/Default/IMG_9.jpg", "/x/IMG_9.dng", "/x/IMG_9.dng",
               "/d/Default/IMG_9.dng"),
        paired("/y/IMG_9.jpg", "/d/Best/IMG_9.jpg", "/y/IMG_9.dng", "/y/IMG_9.jpg", "/d/Best/IMG_9.jpg"),
        paired("/y/IMG_9.jpg", "/d/Best/IMG_9.jpg", "/y/IMG_9.dng", "/y/IMG_9.dng", "/d/Best/IMG_9.dng"),
    };
    EXPECT_EQ(jobs, expected);
    // Two pairs meeting in one album folder: the second JPEG is numbered, and its RAW with it.
    const std::vector<CopyJob> met =
        build_copy_jobs("/d", "", {{"A", {"/x/IMG_9.jpg", "/y/IMG_9.jpg"}}}, partner);
    // Both JPEGs want /d/A/IMG_9.jpg. The second becomes "IMG_9 (2).jpg", and its RAW takes that
    // stem to become "IMG_9 (2).dng", so the copies still match as a pair.
    const std::vector<CopyJob> numbered = {
        paired("/x/IMG_9.jpg", "/d/A/IMG_9.jpg", "/x/IMG_9.dng", "/x/IMG_9.jpg", "/d/A/IMG_9.jpg"),
        paired("/x/IMG_9.jpg", "/d/A/IMG_9.jpg", "/x/IMG_9.dng", "/x/IMG_9.dng", "/d/A/IMG_9.dng"),
        paired("/y/IMG_9.jpg", "/d/A/IMG_9 (2).jpg", "/y/IMG_9.dng", "/y/IMG_9.jpg", "/d/A/IMG_9 (2).jpg"),
        paired("/y/IMG_9.jpg", "/d/A/IMG_9 (2).jpg", "/y/IMG_9.dng", "/y/IMG_9.dng", "/d/A/IMG_9 (2).dng"),
    };
    EXPECT_EQ(met, numbered);
}

TEST(RawPairs, CleanMissingDropsAPairOnlyWhenBothFilesAreGone) {
    struct Case {
        const char* name;
        bool jpeg_there, raw_there, pairing;
        // Whether the JPEG's path stays in the project, even if the JPEG itself is gone and only
        // its RAW remains.
        bool kept;
    };
    const Case cases[] = {
        {"both there", true, true, true, true},
        {"the JPEG gone", false, true, true, true},
        {"the RAW gone", true, false, true, true},
        {"both gone", false, false, true, false},
        {"the JPEG gone, pairing off", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("clean_pair");
        const std::string jpeg = dir.file("DSC_1.jpg");
        const std::string raw = dir.file("DSC_1.NEF");
        if (c.jpeg_there) orvanta::testing::write_with_folders(jpeg, "j");
        if (c.raw_there) orvanta::testing::write_with_folders(raw, "r");
        ProjectManager project;
        project.new_project(dir.path().string());
        // The same path goes into two lists, an album and analyzed_photos, and cleaning has to
        // deal with both.
        project.add_selected_photo_2_album("Default", jpeg);
        project.add_to_list("analyzed_photos", jpeg);
        // The scan lists the JPEG when it is there, and a RAW left alone under its own path.
        PhotoList scanned;
        if (c.jpeg_there) scanned.push_back(jpeg);
        if (!c.jpeg_there && c.raw_there) scanned.push_back(raw);
        // Left empty when pairing is off, so that the scanned list alone decides what is missing.
        MissingFilter still_there;
        if (c.pairing)
            still_there = [](const std::string& photo) { return raw_partner_on_disk(photo).has_value(); };
        // With only DSC_1.NEF on disk the scan does not hold the JPEG's path, but the filter finds
        // the RAW from the JPEG's name and the entry stays. Without the filter the same files lead
        // to removal.
        const std::size_t removed = project.clean_missing_photos(scanned, nullptr, still_there);
        // Removals are counted per list entry, not per photo: one from the album and one from
        // analyzed_photos make 2.
        EXPECT_EQ(removed, c.kept ? 0u : 2u);
        EXPECT_EQ(project.is_selected(jpeg), c.kept);
    }
}

// Only a real JSON boolean changes the setting. A string, a number or null leaves pairing on and
// logs a line, so 0 does not count as false; a missing key also leaves it on, but silently.
TEST(RawPairs, TheSettingTurnsPairingOffAndABadValueKeepsTheDefault) {
    TempDir dir("pair_setting");
    const std::string path = dir.file("config.json");
    struct Case {
        const char* file;
        bool pairing;
        bool warned;
    } cases[] = {
        {"{}", true, false},
        {R"({"pair_raw_with_jpeg": false})", false, false},
        {R"({"pair_raw_with_jpeg": true})", true, false},
        {R"({"pair_raw_with_jpeg": "no"})", true, true},
        {R"({"pair_raw_with_jpeg": 0})", true, true},
        {R"({"pair_raw_with_jpeg": null})", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        orvanta::testing::write_bytes(path, c.file);
        // Has to exist before the config manager, so that a warning logged while the file is being
        // loaded is captured too.
        LogCapture log;
        AppConfigManager config(path);
        EXPECT_EQ(config.pair_raw_with_jpeg(), c.pairing);
        EXPECT_EQ(log.contains("Ignoring setting \"pair_raw_with_jpeg\""), c.warned) << log.text();
    }
}
