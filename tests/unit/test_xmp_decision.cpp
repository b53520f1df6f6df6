// The decision written as XMP into copies and into sidecars, read back with
// exiftool: real photo files copied by the copy job, the originals byte for byte
// as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "copying/copy_destination.h"
#include "copying/copy_job.h"
#include "copying/decision_sidecars.h"
#include "copying/destination_locks.h"
#include "copying/xmp_decision.h"
#include "model/app_config_manager.h"
#include "file_tree.h"
#include "jpeg_segments.h"
#include "test_support.h"
#include "deciding_copy.h"
#include "xmp_read_back.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Album, review reasons and, last, whether the photo is rejected. expect_trip_decision spells out
// the same album and reasons, so a change here needs the same change there.
const XmpDecision TRIP_DECISION{"Trip 2024", {"Blurry", "Eyes closed"}, false};

std::string data_file(const std::string& name) { return std::string(ORVANTA_TEST_DATA) + "/" + name; }

// Exactly one match: a keyword written twice fails just as a missing one does, so merges that
// double an entry are caught.
bool holds_once(const std::vector<std::string>& list, const std::string& item) {
    return std::count(list.begin(), list.end(), item) == 1;
}

// The album and both review reasons: plain words in the flat list, paths in the
// hierarchical one, no pipe in the flat list, and no label of ours.
void expect_trip_decision(const XmpReadBack& back) {
    EXPECT_TRUE(holds_once(back.subject, "Trip 2024")) << back.tags.dump();
    EXPECT_TRUE(holds_once(back.hierarchical, "Orvanta|Trip 2024")) << back.tags.dump();
    for (const char* reason : {"Blurry", "Eyes closed"}) {
        EXPECT_TRUE(holds_once(back.subject, reason)) << back.tags.dump();
        EXPECT_TRUE(holds_once(back.hierarchical, std::string("Orvanta|Review|") + reason)) << back.tags.dump();
    }
    // Only the hierarchical list may use the pipe as a path separator; a flat keyword with one
    // would be a path that landed in the wrong list.
    for (const std::string& word : back.subject) EXPECT_EQ(word.find('|'), std::string::npos) << word;
    EXPECT_EQ(back.label, "");
}

// File time as one number, so that a copy that lost only the sub-second part still compares as
// different. The struct starts zeroed, so a path that cannot be read gives 0.
std::int64_t mtime_ns(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The seconds are widened to 64 bits before the multiplication: 2 s and 5 ns become
    // 2000000005, already close to the 32-bit limit.
    return std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

// A photo fixture copied into `folder` as the original the user has.
std::string original_photo(const TempDir& dir, const std::string& fixture, const std::string& name) {
    const fs::path path = dir.path() / "src" / name;
    fs::create_directories(path.parent_path());
    // copy_file without options throws when the target exists, so each name can be used once per
    // TempDir.
    fs::copy_file(data_file(fixture), path);
    return path.string();
}

}  // namespace

// Runs one copy per file type. JPEG, PNG, TIFF and WebP must take the XMP into the file; DNG, HEIC
// and AVIF must stay byte-identical and get a sidecar instead. Some names have upper-case
// extensions, so the choice cannot depend on lower case.
TEST(XmpDecision, EachKindOfCopyCarriesTheDecisionInItselfOrInASidecar) {
    struct Case {
        const char* fixture;
        const char* name;
        // True when the copy itself holds the XMP, false when a sidecar beside it must.
        bool embedded;
    } cases[] = {
        {"images/orientation_6.jpg", "IMG_0001.jpg", true},  {"images/grey_gradient.png", "IMG_0002.PNG", true},
        {"formats/quadrants.tif", "IMG_0003.tif", true},     {"formats/quadrants.webp", "IMG_0004.webp", true},
        {"raw/cat.dng", "IMG_0005.dng", false},              {"formats/quadrants.heic", "IMG_0006.HEIC", false},
        {"formats/quadrants.avif", "IMG_0007.avif", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("xmp_kinds");
        const std::string src = original_photo(dir, c.fixture, c.name);
        ::chmod(src.c_str(), 0444);
        // Taken before the copy runs; it is the reference for the untouched original and, for
        // types that use a sidecar, for the copy as well.
        const std::string before = read_bytes(src);
        const std::string destination = dir.file("dest");
        const std::string dest = destination + "/Trip 2024/" + c.name;

        const CopyJobResult result = copy_deciding(src, dest, destination, TRIP_DECISION);
        ASSERT_TRUE(result.ok) << result.reason;
        EXPECT_EQ(result.xmp_error, "");
        EXPECT_EQ(read_bytes(src), before) << "the original changed";
        const std::string sidecar = sidecar_path_for(dest);
        // Compared for equality, so a sidecar written next to an embedded copy fails as well as a
        // missing one.
        EXPECT_EQ(fs::exists(sidecar), !c.embedded);
        expect_trip_decision(read_xmp(c.embedded ? dest : sidecar));
        if (c.embedded) {
            // Added XMP makes the file grow; an equal size would mean that nothing was embedded.
            EXPECT_GT(fs::file_size(dest), before.size());
        } else {
            EXPECT_EQ(read_bytes(dest), before);
            EXPECT_EQ(read_xmp(sidecar).tags.count("Orientation"), 0u) << "a sidecar holds XMP only";
        }
        // The copy keeps the original's times and mode, as the plain copy gives them.
        EXPECT_EQ(mtime_ns(dest), mtime_ns(src));
        // The source was set to 0444, so the copy has to end up read-only too, even where XMP was
        // written into it.
        EXPECT_EQ(fs::status(dest).permissions(), fs::status(src).permissions());
    }
    // The photo's own metadata stays in a copy that holds the XMP.
    TempDir dir("xmp_exif");
    const std::string src = original_photo(dir, "images/orientation_6.jpg", "a.jpg");
    ASSERT_TRUE(copy_deciding(src, dir.file("dest/A/a.jpg"), dir.file("dest"), TRIP_DECISION).ok);
    // The default of 0 stands for an absent tag, so Exif data lost while embedding shows as 0
    // instead of 6.
    EXPECT_EQ(read_xmp(dir.file("dest/A/a.jpg")).tags.value("Orientation", 0), 6);
}

TEST(XmpDecision, APairKeepsItsXmpInTheJpegAndGivesTheRawTheSidecar) {
    // A JPEG holds its XMP; a HEIC cannot: each file of a pair has its own sidecar.
    struct Case {
        const char* lead_fixture;
        const char* lead_name;
        bool lead_embeds;
    } cases[] = {{"raw/pair/DSC_0001.jpg", "DSC_0001.jpg", true}, {"formats/quadrants.heic", "DSC_0001.HEIC", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lead_name);
        TempDir dir("xmp_pair");
        const std::string lead = original_photo(dir, c.lead_fixture, c.lead_name);
        const std::string raw = original_photo(dir, "raw/pair/DSC_0001.dng", "DSC_0001.dng");
        const std::string lead_before = read_bytes(lead);
        const std::string destination = dir.file("dest");
        // One selected photo goes in and two jobs must come out: the first callback names the raw
        // file as the partner of the lead only. The second builds the same decision as
        // TRIP_DECISION from the album name, which lets expect_trip_decision check the results.
        const std::vector<CopyJob> jobs = build_copy_jobs(
            destination, dir.file("src"), {{"Trip 2024", {lead}}},
            [&](const std::string& photo) { return photo == lead ? std::optional<std::string>(raw) : std::nullopt; },
            [](const std::string& album, const std::string&) { return XmpDecision{album, {"Blurry", "Eyes closed"}}; });
        // Fatal on a mismatch, because the next line indexes the second job.
        ASSERT_EQ(jobs.size(), 2u);
        EXPECT_EQ(jobs[1].decision, jobs[0].decision);
        DestinationLocks locks;
        for (const CopyJob& job : jobs) {
            const CopyJobResult result = run_copy_job(job, destination, locks);
            EXPECT_TRUE(result.ok && result.xmp_error.empty()) << result.reason << result.xmp_error;
        }
        const std::string lead_copy = destination + "/Trip 2024/" + c.lead_name;
        if (c.lead_embeds) expect_trip_decision(read_xmp(lead_copy));
        else EXPECT_EQ(read_bytes(lead_copy), lead_before);
        // Sidecar names keep the photo's full name, as in DSC_0001.HEIC.xmp and DSC_0001.dng.xmp.
        // With the extension dropped, both files of the pair would claim DSC_0001.xmp.
        EXPECT_EQ(fs::exists(lead_copy + ".xmp"), !c.lead_embeds);
        if (!c.lead_embeds) expect_trip_decision(read_xmp(lead_copy + ".xmp"));
        expect_trip_decision(read_xmp(destination + "/Trip 2024/DSC_0001.dng.xmp"));
        EXPECT_FALSE(fs::exists(destination + "/Trip 2024/DSC_0001.xmp")) << "no stem sidecar is made up";
        EXPECT_EQ(read_bytes(destination + "/Trip 2024/DSC_0001.dng"), read_bytes(raw));
        EXPECT_EQ(read_bytes(lead), lead_before);
    }
    // Without a decision (a plain copy) nothing is added.
    TempDir dir("xmp_plain");
    const std::string jpeg = original_photo(dir, "raw/pair/DSC_0001.jpg", "DSC_0001.jpg");
    ASSERT_TRUE(copy_deciding(jpeg, dir.file("plain/A/p.jpg"), dir.file("plain"), std::nullopt).ok);
    EXPECT_EQ(read_bytes(dir.file("plain/A/p.jpg")), read_bytes(jpeg));
}

// A copy counts as successful even when its XMP could not be written: ok stays true and the reason
// goes into xmp_error. The cases are a JPEG that cannot be parsed, a broken existing sidecar, and
// one a single byte over MAX_SIDECAR_BYTES.
TEST(XmpDecision, AFailedXmpWriteKeepsTheCopyAndSaysWhy) {
    TempDir dir("xmp_fail");
    const std::string destination = dir.file("dest");
    struct Case {
        const char* name;
        std::string photo_bytes;
        std::string sidecar_bytes;  // what already stands as the copy's sidecar
        // Text that xmp_error must contain.
        const char* said;
    } cases[] = {
        {"damaged.jpg", "not a photo at all", "", "damaged.jpg"},
        {"a.dng", read_bytes(data_file("raw/cat.dng")), "<x:xmpmeta><rdf:RDF><broken", "damaged"},
        {"b.dng", read_bytes(data_file("raw/cat.dng")), std::string(MAX_SIDECAR_BYTES + 1, ' '), "larger than 4 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string src = dir.file(std::string("src/") + c.name);
        write_bytes(src, c.photo_bytes);
        const std::string dest = destination + "/A/" + c.name;
        // Put in place before the copy, so the job meets a sidecar that it would have to merge
        // with. The JPEG case has none.
        if (!c.sidecar_bytes.empty()) write_bytes(sidecar_path_for(dest), c.sidecar_bytes);

        const CopyJobResult result = copy_deciding(src, dest, destination, TRIP_DECISION);
        EXPECT_TRUE(result.ok);
        EXPECT_NE(result.xmp_error.find(c.said), std::string::npos) << result.xmp_error;
        // The record must carry the same text, so the failure is not lost when the result is
        // stored as JSON.
        EXPECT_EQ(result.to_record().value("xmp_error", ""), result.xmp_error);
        EXPECT_EQ(read_bytes(dest), c.photo_bytes) << "the copy must stay";
        EXPECT_EQ(read_bytes(src), c.photo_bytes);
        // A sidecar that cannot be merged is left byte for byte as found, not replaced by a fresh
        // one.
        if (!c.sidecar_bytes.empty()) EXPECT_EQ(read_bytes(sidecar_path_for(dest)), c.sidecar_bytes);
    }
}

TEST(DecisionSidecars, SidecarsBesideTheOriginalsMergeAndAreReadBack) {
    TempDir dir("sidecars");
    const std::string kept = original_photo(dir, "images/grey_gradient.png", "kept.png");
    const std::string gone = original_photo(dir, "images/orientation_6.jpg", "gone.jpg");
    // In no album and not among the rejected, so no sidecar may appear for it.
    const std::string pending = original_photo(dir, "images/orientation_1.jpg", "pending.jpg");
    const std::string missing = dir.file("src/missing.jpg");
    // A sidecar another program wrote: a rating and a keyword of its own.
    const std::string kept_sidecar = sidecar_path_for(kept);
    // Single quotes keep the shell from splitting the paths. A non-zero exit status stops the test
    // here, since the merge checks below need the rating and the foreign keyword.
    ASSERT_EQ(std::system(("exiftool -q -q -o '" + kept_sidecar + "' -XMP:Rating=3 -XMP:Subject=Family -XMP:Creator=Me '" +
                           kept + "'").c_str()),
              0);
    const std::string kept_before = read_bytes(kept);

    // In two albums, one sidecar with both.
    const AlbumList albums = {{"Trip 2024", {kept}}, {"Empty", {}}, {"Best", {kept}}};
    const std::map<std::string, std::vector<std::string>> reasons = {{gone, {"Blurry"}}};
    const std::vector<DecidedPhoto> decided =
        decided_photos(albums, {gone, missing}, [&](const std::string& photo) {
            auto found = reasons.find(photo);
            return found == reasons.end() ? std::vector<std::string>{} : found->second;
        });
    // One entry per photo and album: kept in Trip 2024 and in Best, then gone and missing as
    // rejected. The empty album adds none.
    ASSERT_EQ(decided.size(), 4u);
    // Counted per file rather than per entry: the two entries for kept share one sidecar. Of these
    // three, the one for missing.jpg fails, which leaves two written.
    EXPECT_EQ(sidecar_count(decided), 3u);
    LogCapture log;
    const SidecarReport report = write_decision_sidecars(decided);
    EXPECT_EQ(report.written, 2u);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_NE(report.failures[0].find("missing.jpg"), std::string::npos);
    EXPECT_TRUE(log.contains("missing.jpg")) << log.text();
    EXPECT_FALSE(fs::exists(sidecar_path_for(pending)));
    EXPECT_FALSE(fs::exists(sidecar_path_for(missing)));
    EXPECT_EQ(read_bytes(kept), kept_before);

    const XmpReadBack selected = read_xmp(kept_sidecar);
    EXPECT_EQ(selected.rating, "3");
    EXPECT_EQ(selected.label, "");
    // Order matters in this comparison: the foreign keyword stays first and the albums follow in
    // the order of the album list.
    EXPECT_EQ(selected.subject, (std::vector<std::string>{"Family", "Trip 2024", "Best"}));
    EXPECT_EQ(selected.hierarchical, (std::vector<std::string>{"Orvanta|Trip 2024", "Orvanta|Best"}));
    EXPECT_EQ(selected.tags.value("Creator", ""), "Me");
    const XmpReadBack rejected = read_xmp(sidecar_path_for(gone));
    // Rejection is stored as a rating of -1, which is also what rejected_elsewhere looks for
    // below.
    EXPECT_EQ(rejected.rating, "-1");
    EXPECT_EQ(rejected.label, "");
    EXPECT_EQ(rejected.hierarchical, std::vector<std::string>{"Orvanta|Review|Blurry"});
    EXPECT_EQ(rejected.subject, std::vector<std::string>{"Blurry"});

    // Written twice, nothing doubles; a photo selected after a rejection loses the -1.
    EXPECT_EQ(write_decision_sidecars(decided).written, 2u);
    EXPECT_EQ(read_xmp(kept_sidecar).subject, (std::vector<std::string>{"Family", "Trip 2024", "Best"}));
    // Selecting the photo for an album must take the rating out altogether, not set it to 0; an
    // empty string returned means no error.
    EXPECT_EQ(write_decision_sidecar(sidecar_path_for(gone), {"Best", {}, false}), "");
    EXPECT_EQ(read_xmp(sidecar_path_for(gone)).rating, "");
    // Puts the -1 back, with no album or reason, so that the read below has one rejection to find.
    EXPECT_EQ(write_decision_sidecar(sidecar_path_for(gone), {{}, {}, true}), "");

    // Read back: only the -1 counts; a damaged sidecar is logged and passed over.
    write_bytes(sidecar_path_for(pending), "<x:xmpmeta><broken");
    LogCapture reading;
    // kept has a rating of 3, pending a broken sidecar and missing none at all, which leaves gone
    // alone.
    EXPECT_EQ(rejected_elsewhere({kept, gone, pending, missing}), PhotoList{gone});
    EXPECT_TRUE(reading.contains("pending.jpg.xmp")) << reading.text();
}

TEST(DecisionSidecars, TheReadingSettingIsOnUnlessItSaysFalse) {
    TempDir dir("sidecar_setting");
    const std::string path = dir.file("config.json");
    // Only a JSON false switches the reading off. An absent key and a value of the wrong type,
    // such as the string "no", both leave it on.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"{}", true},
        {R"({"read_sidecar_rejections": false})", false},
        {R"({"read_sidecar_rejections": true})", true},
        {R"({"read_sidecar_rejections": "no"})", true},
    };
    for (const auto& [file, on] : cases) {
        SCOPED_TRACE(file);
        write_bytes(path, file);
        EXPECT_EQ(AppConfigManager(path).read_sidecar_rejections(), on);
    }
}

namespace {

// A JPEG whose XMP uses namespaces exiv2 does not know.
std::string jpeg_with_unknown_namespaces() {
    // 0xE1 is the APP1 marker, the JPEG segment type that carries XMP.
    return with_segment(read_bytes(data_file("images/orientation_1.jpg")), 0xE1, xmp_with_unknown_namespaces());
}

}  // namespace

// exiv2 changes process-wide tables while it reads and writes XMP with a
// namespace it does not know; copies made on many threads at once must each
// carry the decision (read back in one exiftool run over all of them).
TEST(XmpDecision, CopiesOnManyThreadsOfXmpWithUnknownNamespacesAllCarryTheDecision) {
    TempDir dir("xmp_threads");
    const std::string src = dir.file("src/PXL_0001.MP.jpg");
    write_with_folders(src, jpeg_with_unknown_namespaces());
    const std::string destination = dir.file("dest");
    constexpr int COPIES = 200;
    constexpr int THREADS = 16;
    DestinationLocks locks;
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            // The shared counter hands each index to exactly one thread. Every thread stops at its
            // first index of 200 or more, so the counter ends at 216.
            for (int i = next++; i < COPIES; i = next++) {
                // All jobs read the same source, but each writes its own file, so the threads meet
                // in the XMP handling and the shared locks, not on one destination.
                const CopyJob job{src, destination + "/Trip 2024/" + std::to_string(i) + ".jpg", TRIP_DECISION};
                const CopyJobResult result = run_copy_job(job, destination, locks);
                failed += !result.ok || !result.xmp_error.empty();
            }
        });
    }
    // Joined before the count is read and before exiftool scans the folder, so no copy is still
    // being written.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed, 0);

    // The -j option gives a JSON array with one object per file, and -n gives plain numbers, so
    // MotionPhoto can be compared with 1. Error output is discarded to keep it out of the JSON.
    const std::string command = "exiftool -j -n -XMP:HierarchicalSubject -XMP:MotionPhoto '" +
                                destination + "/Trip 2024' 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        // Appends by length, as fread does not end the buffer with a null.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    // Parsing without exceptions: empty or broken output gives a discarded value, which the
    // is_array check turns into a readable failure.
    const nlohmann::json read = nlohmann::json::parse(out, nullptr, false);
    ASSERT_TRUE(read.is_array()) << "exiftool read nothing: " << out;
    EXPECT_EQ(read.size(), std::size_t{COPIES});
    int without = 0;
    for (const nlohmann::json& copy : read) {
        const std::vector<std::string> keywords = exiftool_list(copy.value("HierarchicalSubject", nlohmann::json()));
        // Both must hold: our keyword was added once, and the property from the source's own XMP
        // survived the rewrite.
        const bool carries = holds_once(keywords, "Orvanta|Trip 2024") &&
                             copy.value("MotionPhoto", 0) == 1;
        if (!carries) ++without;
    }
    EXPECT_EQ(without, 0) << "copies without their decision, of " << COPIES;
}

// Each reason has its own name in the keywords: a soft frame and a missed
// focus on the faces are told apart.
TEST(XmpDecision, ReasonNamesSayWhichReasonMarkedThePhoto) {
    // The third number adds "Eyes closed" once it is above zero; the fourth adds no name by
    // itself, as {false, true, 0, 2} gives only the focus reason. The order of the names is
    // checked too.
    struct Case {
        ReviewReasons reasons;
        std::vector<std::string> names;
    } cases[] = {
        {{true, false, 0, 0}, {"Blurry"}},
        {{false, true, 0, 2}, {"Focus missed on the faces"}},
        {{false, true, 1, 2}, {"Focus missed on the faces", "Eyes closed"}},
        {{false, false, 1, 1}, {"Eyes closed"}},
        {{}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(reason_names(c.reasons), c.names);
}
