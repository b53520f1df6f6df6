// The names copies get when the destination already holds files: another
// photo under a name is never replaced, an earlier copy (edited since or not)
// is left as it is, the two files of a RAW+JPEG pair keep one stem, and jobs
// running at once never pick one name for two photos. Real photos, real
// folders, the edits made with exiftool as another program would.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "copying/copy_destination.h"
#include "copying/copy_hook.h"
#include "copying/copy_job.h"
#include "copying/destination_locks.h"
#include "file_tree.h"
#include "xmp_read_back.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

std::string photo_data(const std::string& name) { return std::string(ORVANTA_TEST_DATA) + "/" + name; }

const XmpDecision WEDDING{"Wedding", {}, false};

// One copy, as the program runs it: the job list planned, the jobs on `threads` threads at once.
std::vector<CopyJobResult> copy_jobs(const std::vector<CopyJob>& jobs, const std::string& destination,
                                     int threads = 4) {
    DestinationLocks locks;
    locks.claims().plan(jobs);
    std::vector<CopyJobResult> results(jobs.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < jobs.size(); i = next++)
                results[i] = run_copy_job(jobs[i], destination, locks);
        });
    }
    for (std::thread& worker : workers) worker.join();
    return results;
}

// The jobs of one card copied into the album "Wedding", with its decision.
std::vector<CopyJobResult> copy_card(const std::string& card, const std::vector<std::string>& photos,
                                     const std::string& destination) {
    return copy_jobs(build_copy_jobs(destination, card, {{"Wedding", photos}}, {},
                                     [](const std::string& album, const std::string&) {
                                         return XmpDecision{album, {}, false};
                                     }),
                     destination);
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

}  // namespace

// Two cards with the same camera numbering, copied one after the other into
// one album: both photos remain; copying either card again finds its copy.
TEST(CopyNames, TheSecondCardsPhotoOfOneNameGoesBesideTheFirstAndNeitherIsCopiedTwice) {
    TempDir dir("two_cards");
    const std::string card_a = dir.file("cardA");
    const std::string card_b = dir.file("cardB");
    write_with_folders(card_a + "/IMG_0001.jpg", read_bytes(photo_data("images/orientation_1.jpg")));
    write_with_folders(card_b + "/IMG_0001.jpg", read_bytes(photo_data("group_1_open.jpg")));
    const std::string destination = dir.file("dest");
    const std::string first = destination + "/Wedding/IMG_0001.jpg";
    const std::string second = destination + "/Wedding/IMG_0001 (2).jpg";

    const std::vector<CopyJobResult> a = copy_card(card_a, {card_a + "/IMG_0001.jpg"}, destination);
    const std::vector<CopyJobResult> b = copy_card(card_b, {card_b + "/IMG_0001.jpg"}, destination);
    ASSERT_TRUE(a[0].ok && b[0].ok) << a[0].reason << b[0].reason;
    EXPECT_EQ(a[0].dest, first);
    EXPECT_EQ(b[0].dest, second);
    EXPECT_EQ(b[0].to_record()["dest"], second);
    EXPECT_FALSE(a[0].already_there || b[0].already_there);
    EXPECT_EQ(read_xmp(first).tags.value("Orientation", 0), 1);
    EXPECT_FALSE(read_xmp(second).hierarchical.empty());
    EXPECT_NE(read_bytes(first), read_bytes(second));

    for (const auto& [card, name] : {std::pair(card_b, second), std::pair(card_a, first)}) {
        const std::string before = read_bytes(name);
        const std::vector<CopyJobResult> again = copy_card(card, {card + "/IMG_0001.jpg"}, destination);
        ASSERT_TRUE(again[0].ok) << again[0].reason;
        EXPECT_TRUE(again[0].already_there) << card;
        EXPECT_EQ(again[0].dest, name);
        EXPECT_EQ(read_bytes(name), before);
    }
    EXPECT_EQ(files_below(destination),
              (std::vector<std::string>{"Wedding/IMG_0001 (2).jpg", "Wedding/IMG_0001.jpg"}));
}

// A copy that another program has given a rating since is the same picture:
// the next copy leaves it (and its rating) alone, whatever the kind of file and
// wherever the rating went (into the file, or into the RAW's sidecar).
TEST(CopyNames, AnEditedCopyIsLeftAsItIsAndReportedAlreadyThere) {
    const char* kinds[] = {"images/orientation_6.jpg", "images/grey_gradient.png", "formats/quadrants.webp",
                           "formats/quadrants.tif", "raw/cat.dng"};
    for (const std::string kind : kinds) {
        SCOPED_TRACE(kind);
        TempDir dir("edited_copy");
        const std::string name = "IMG_0001" + fs::path(kind).extension().string();
        const std::string src = dir.file("card/" + name);
        write_with_folders(src, read_bytes(photo_data(kind)));
        const std::string destination = dir.file("dest");
        const std::vector<CopyJobResult> first = copy_card(dir.file("card"), {src}, destination);
        ASSERT_TRUE(first[0].ok && first[0].xmp_error.empty()) << first[0].reason << first[0].xmp_error;

        const bool raw = kind.find("raw/") == 0;
        const std::string edited = raw ? sidecar_path_for(first[0].dest) : first[0].dest;
        run("exiftool -q -q -overwrite_original -XMP:Rating=5 '" + edited + "'");
        const std::string copy_before = read_bytes(first[0].dest);
        const std::string edited_before = read_bytes(edited);

        const std::vector<CopyJobResult> again = copy_card(dir.file("card"), {src}, destination);
        ASSERT_TRUE(again[0].ok) << again[0].reason;
        EXPECT_TRUE(again[0].already_there);
        EXPECT_EQ(again[0].dest, first[0].dest);
        EXPECT_EQ(again[0].to_record().value("already_there", false), true);
        EXPECT_EQ(read_bytes(first[0].dest), copy_before);
        EXPECT_EQ(read_bytes(edited), edited_before);
        EXPECT_EQ(read_xmp(edited).rating, "5");
        EXPECT_EQ(files_below(destination).size(), raw ? 2u : 1u);
    }
}

// A pair's photo meets another photo under its name, or its RAW another RAW:
// both files take the next number, together, also when their jobs run at once.
TEST(CopyNames, TheTwoFilesOfAPairKeepOneStemWhenEitherNameIsTaken) {
    for (const char* taken : {"DSC_0001.jpg", "DSC_0001.dng"}) {
        SCOPED_TRACE(taken);
        TempDir dir("pair_names");
        const std::string card = dir.file("card");
        const std::string jpeg = card + "/DSC_0001.jpg";
        const std::string raw = card + "/DSC_0001.dng";
        write_with_folders(jpeg, read_bytes(photo_data("raw/pair/DSC_0001.jpg")));
        write_with_folders(raw, read_bytes(photo_data("raw/pair/DSC_0001.dng")));
        const std::string destination = dir.file("dest");
        const std::string other = destination + "/Wedding/" + taken;
        write_with_folders(
            other,
            read_bytes(photo_data(fs::path(taken).extension() == ".jpg" ? "rocket.jpg" : "raw/cat.dng")));

        const std::vector<CopyJob> jobs = build_copy_jobs(
            destination, card, {{"Wedding", {jpeg}}},
            [&](const std::string& photo) {
                return photo == jpeg ? std::optional<std::string>(raw) : std::nullopt;
            },
            [](const std::string& album, const std::string&) {
                return XmpDecision{album, {}, false};
            });
        ASSERT_EQ(jobs.size(), 2u);
        for (int round = 0; round < 2; ++round) {
            const std::vector<CopyJobResult> results = copy_jobs(jobs, destination, 2);
            ASSERT_TRUE(results[0].ok && results[1].ok) << results[0].reason << results[1].reason;
            EXPECT_EQ(results[0].dest, destination + "/Wedding/DSC_0001 (2).jpg");
            EXPECT_EQ(results[1].dest, destination + "/Wedding/DSC_0001 (2).dng");
            EXPECT_EQ(results[0].already_there, round == 1);
            EXPECT_EQ(results[1].already_there, round == 1);
        }
        EXPECT_EQ(read_bytes(destination + "/Wedding/DSC_0001 (2).dng"), read_bytes(raw));
        EXPECT_FALSE(read_xmp(destination + "/Wedding/DSC_0001 (2).dng.xmp").hierarchical.empty());
        EXPECT_EQ(files_below(destination).size(), 4u) << "the other photo, the pair and the RAW's sidecar";
    }
}

// Many photos of one file name from folders outside the source folder, copied
// at once into a folder that holds another photo of that name: each gets a
// name of its own, the photo planned under a numbered name keeps it, and each
// copy holds its own photo.
TEST(CopyNames, JobsRunningAtOnceNeverPickOneNameForTwoPhotos) {
    TempDir dir("claims");
    const std::string destination = dir.file("dest");
    write_with_folders(destination + "/Default/IMG_9.jpg", "a photo from an earlier card");
    std::vector<std::string> photos;
    for (int i = 0; i < 12; ++i) {
        photos.push_back(dir.file("card" + std::to_string(i) + "/IMG_9.jpg"));
        write_with_folders(photos.back(), "photo " + std::to_string(i));
    }
    photos.push_back(dir.file("other/IMG_9 (2).jpg"));
    write_with_folders(photos.back(), "the photo named IMG_9 (2)");

    const std::vector<CopyJob> jobs = build_copy_jobs(destination, dir.file("src"), {{"Default", photos}});
    const std::vector<CopyJobResult> results = copy_jobs(jobs, destination, 8);
    std::set<std::string> names;
    for (std::size_t i = 0; i < results.size(); ++i) {
        ASSERT_TRUE(results[i].ok) << results[i].reason;
        names.insert(results[i].dest);
        EXPECT_EQ(read_bytes(results[i].dest), read_bytes(photos[i])) << results[i].dest;
    }
    EXPECT_EQ(names.size(), photos.size());
    EXPECT_EQ(results.back().dest, destination + "/Default/IMG_9 (2).jpg");
    EXPECT_EQ(read_bytes(destination + "/Default/IMG_9.jpg"), "a photo from an earlier card");
    EXPECT_EQ(files_below(destination).size(), photos.size() + 1);
}

// A file that appears under the name while the copy is being written (another
// program, another copy) is never replaced: the copy takes the next number,
// or, when the file holds the same picture, is dropped as already there.
TEST(CopyNames, AFileThatAppearsUnderTheNameWhileCopyingIsNeverReplaced) {
    for (const bool same_picture : {false, true}) {
        SCOPED_TRACE(same_picture ? "the same picture" : "another photo");
        TempDir dir("appearing");
        const std::string src = dir.file("card/IMG_0001.jpg");
        write_with_folders(src, read_bytes(photo_data("rocket.jpg")));
        const std::string destination = dir.file("dest");
        const std::string dest = destination + "/Wedding/IMG_0001.jpg";
        const std::string appearing =
            read_bytes(photo_data(same_picture ? "rocket.jpg" : "group_1_open.jpg"));
        set_copy_hook([&](CopyStage stage, const std::string&) {
            if (stage == CopyStage::read) write_bytes(dest, appearing);
        });
        const std::vector<CopyJobResult> results = copy_card(dir.file("card"), {src}, destination);
        set_copy_hook({});
        ASSERT_TRUE(results[0].ok) << results[0].reason;
        EXPECT_EQ(read_bytes(dest), appearing);
        EXPECT_EQ(results[0].already_there, same_picture);
        EXPECT_EQ(results[0].dest, same_picture ? dest : destination + "/Wedding/IMG_0001 (2).jpg");
        EXPECT_EQ(files_below(destination).size(), same_picture ? 1u : 2u) << "a temporary file remains";
    }
}
