/*
 * Runs copy jobs on real files in scratch folders and checks both their results and what is left
 * on disk. Jobs come from build_copy_jobs or are written by hand, go through run_copy_job with the
 * destination folder and a DestinationLocks table, and give a result whose record is compared as
 * JSON. The tests that use several threads share one table among them, since a lock excludes only
 * those who ask the same table. The last two tests use the table alone: spellings of one path
 * exclude each other, different paths do not.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

#include "copying/copy_destination.h"
#include "copying/copy_job.h"
#include "copying/destination_locks.h"
#include "file_tree.h"
#include "hostile_names.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

TEST(CopyJob, HostileAlbumNamesWriteNothingOutsideTheDestination) {
    TempDir dir("copy");
    const std::string source = dir.file("sandbox/src");
    const std::string destination = dir.file("sandbox/dest");
    write_with_folders(source + "/2023/a.jpg", "a");
    write_with_folders(dir.file("outside/b.jpg"), "b");
    const std::vector<std::string> hostile = hostile_album_names(dir.file("absolute"));
    std::vector<AlbumPhotos> albums;
    // Each album gets one photo from below the source folder and one from outside it, so both ways
    // of forming a destination path meet the hostile name.
    for (const std::string& name : hostile)
        albums.push_back({name, {source + "/2023/a.jpg", dir.file("outside/b.jpg")}});

    DestinationLocks locks;
    std::set<fs::path> album_folders;
    for (const CopyJob& job : build_copy_jobs(destination, source, albums)) {
        const CopyJobResult result = run_copy_job(job, destination, locks);
        EXPECT_TRUE(result.ok) << job.dest << ": " << result.reason;
        // The first part of the path below the destination is the album's folder. A job that left
        // the destination would give ".." here.
        album_folders.insert(fs::path(job.dest).lexically_relative(destination).begin()->string());
    }
    EXPECT_EQ(album_folders.size(), hostile.size()) << "two albums share a folder";
    // Only the source's files and, inside the destination, two copies per album.
    EXPECT_EQ(files_below(dir.file("sandbox/src")), std::vector<std::string>{"2023/a.jpg"});
    // Two originals plus two copies per album, counted over the whole scratch folder, so a copy
    // that landed beside the destination would raise the number.
    EXPECT_EQ(files_below(dir.path()).size(), 2 + 2 * hostile.size());
    EXPECT_EQ(files_below(destination).size(), 2 * hostile.size());
}

TEST(CopyJob, AJobWhoseDestinationLeavesTheDestinationFolderFailsAndWritesNothing) {
    TempDir dir("copy");
    write_with_folders(dir.file("src/a.jpg"), "a");
    const std::string destination = dir.file("dest");
    fs::create_directories(destination);
    DestinationLocks locks;
    // In turn: one step out, a step out through a sub-folder, the destination itself, a path with
    // no file name, and a sibling folder. "dest2" begins with the text "dest", so comparing the
    // paths as plain text would wrongly let it in.
    for (const std::string dest : {destination + "/../a.jpg", destination + "/A/../../a.jpg", destination,
                                   destination + "/A/", dir.file("dest2/a.jpg")}) {
        const CopyJobResult result = run_copy_job({dir.file("src/a.jpg"), dest}, destination, locks);
        EXPECT_FALSE(result.ok) << dest;
        EXPECT_EQ(result.reason, std::string(OUTSIDE_DESTINATION_REASON) + ": " + dest);
        EXPECT_EQ(
            result.to_record(),
            (nlohmann::json{
                {"src", dir.file("src/a.jpg")}, {"dest", dest}, {"ok", false}, {"reason", result.reason}}));
    }
    EXPECT_EQ(files_below(dir.path()), std::vector<std::string>{"src/a.jpg"});
}

TEST(CopyJob, AMissingSourceGivesAFailedRecordWithTheSystemsText) {
    TempDir dir("copy");
    DestinationLocks locks;
    const CopyJobResult result =
        run_copy_job({dir.file("src/gone.jpg"), dir.file("dest/D/gone.jpg")}, dir.file("dest"), locks);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find(std::generic_category().message(ENOENT)), std::string::npos)
        << result.reason;
    // A job that cannot read its source must not leave even an empty destination folder behind.
    EXPECT_FALSE(fs::exists(dir.file("dest")));

    write_with_folders(dir.file("src/here.jpg"), "x");
    const CopyJobResult ok =
        run_copy_job({dir.file("src/here.jpg"), dir.file("dest/D/here.jpg")}, dir.file("dest"), locks);
    EXPECT_EQ(ok.to_record(),
              (nlohmann::json{
                  {"src", dir.file("src/here.jpg")}, {"dest", dir.file("dest/D/here.jpg")}, {"ok", true}}));
}

// Many jobs copy two different photos to one destination at once while a reader
// watches it: neither replaces the other (the second goes to "a (2).jpg"),
// every version the reader sees under either name is one whole photo, and the
// later rounds find their copies already there.
TEST(CopyJob, SameDestinationCopiesAtOnceEndWithBothPhotosWhole) {
    TempDir dir("copy");
    // The photos differ in length (3 MiB and 5 MiB) and content, so a cut-off or mixed file equals
    // neither.
    const std::string first(3 << 20, 'A');
    std::string second(5 << 20, 'B');
    second[12345] = 'C';
    write_with_folders(dir.file("src/one/a.jpg"), first);
    write_with_folders(dir.file("src/two/a.jpg"), second);
    const std::string destination = dir.file("dest");
    const std::string dest = destination + "/Default/a.jpg";
    const std::string numbered = destination + "/Default/a (2).jpg";

    DestinationLocks locks;
    std::atomic<bool> copying{true};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (copying) {
            for (const std::string& path : {dest, numbered}) {
                if (!fs::exists(path)) continue;
                const std::string seen = read_bytes(path);
                if (!seen.empty() && seen != first && seen != second) ++torn;
            }
        }
    });
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    std::atomic<int> already_there{0};
    for (int w = 0; w < 6; ++w) {
        workers.emplace_back([&, w] {
            for (int round = 0; round < 5; ++round) {
                // The source alternates by worker and round: worker 0 starts with two/a.jpg,
                // worker 1 with one/a.jpg. Of the 30 jobs, 15 copy each photo.
                const std::string src = dir.file((w + round) % 2 ? "src/one/a.jpg" : "src/two/a.jpg");
                const CopyJobResult result = run_copy_job({src, dest}, destination, locks);
                if (!result.ok) ++failures;
                already_there += result.already_there;
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    // Cleared only after the workers are done, so the reader watches through the last copy, and
    // before the join, which would otherwise wait forever.
    copying = false;
    reader.join();

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    // 6 workers times 5 rounds are 30 jobs. Two of them make the copies, and the other 28 find
    // theirs there.
    EXPECT_EQ(already_there, 28);
    const std::string at_name = read_bytes(dest);
    EXPECT_TRUE(at_name == first || at_name == second);
    // Which photo gets the plain name depends on the thread that comes first, so the test accepts
    // either and expects the other under the number.
    EXPECT_EQ(read_bytes(numbered), at_name == first ? second : first);
    EXPECT_EQ(files_below(destination), (std::vector<std::string>{"Default/a (2).jpg", "Default/a.jpg"}));
    EXPECT_EQ(locks.size(), 0u);
}

TEST(DestinationLocks, OneHolderPerDestinationAfterNormalisation) {
    DestinationLocks locks;
    std::atomic<int> holding{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    // Four spellings of one path: each normalises to /d/A/a.jpg.
    const char* spellings[] = {"/d/A/a.jpg", "/d//A/a.jpg", "/d/./A/a.jpg", "/d/B/../A/a.jpg"};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                const DestinationLocks::Guard hold = locks.lock(spellings[(t + i) % 4]);
                // The raised count includes this thread, so it is 1 as long as the lock excludes
                // the others. It is lowered again before `hold` is released, or the next holder
                // could count 2.
                most = std::max(most.load(), ++holding);
                std::this_thread::yield();
                --holding;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(most, 1);
    EXPECT_EQ(locks.size(), 0u);
}

TEST(DestinationLocks, DifferentDestinationsDoNotWaitForEachOther) {
    DestinationLocks locks;
    const DestinationLocks::Guard first = locks.lock("/d/A/a.jpg");
    auto other = std::async(std::launch::async, [&] {
        const DestinationLocks::Guard second = locks.lock("/d/A/b.jpg");
        return locks.size();
    });
    // A wrong table would block here until the first guard is gone, which never happens.
    ASSERT_EQ(other.wait_for(30s), std::future_status::ready);
    // The size was read while both guards were held, hence 2.
    EXPECT_EQ(other.get(), 2u);
}
