// Copies onto a disk that fills up in mid-copy (a 3 MB tmpfs, mounted by the
// test, so it needs root): every copy reported copied is a whole photo that
// decodes to the original's pixels and carries its decision, every failure
// says why, and no temporary file is left.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "copying/copy_destination.h"
#include "copying/copy_job.h"
#include "copying/destination_locks.h"
#include "decoded_pixels.h"
#include "file_tree.h"
#include "imaging/image_loader.h"
#include "xmp_read_back.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

// Fixture that puts a 3 MB tmpfs on a folder inside its own temporary folder. The source photos
// stay outside that mount, so only the copies use up its space.
class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs as a full disk needs root";
        fs::create_directories(disk);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=3m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs at " << disk << ": " << std::strerror(errno);
        // Set only after the mount has succeeded. TearDown also runs after a skipped SetUp, and
        // must not unmount a folder that was not mounted.
        mounted = true;
    }
    void TearDown() override {
        // MNT_DETACH takes the disk out of the tree even if something still has it open. TearDown
        // runs before the members are destroyed, so the mount is gone before `dir` is.
        if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
    }

    // Must be declared before `disk`, whose initialiser calls it.
    TempDir dir{"full_disk"};
    const std::string disk = dir.file("disk");
    bool mounted = false;
};

// A JPEG stream ends with the bytes FF D9. The casts matter where char is signed: 0xFF would then
// read as -1 and not equal 0xFF.
bool ends_whole(const std::string& jpeg) {
    return jpeg.size() > 2 && static_cast<unsigned char>(jpeg[jpeg.size() - 2]) == 0xFF &&
           static_cast<unsigned char>(jpeg.back()) == 0xD9;
}

}  // namespace

TEST_F(SmallDisk, EveryPhotoReportedCopiedIsWholeAndNoTemporaryIsLeft) {
    ASSERT_TRUE(init_image_library());
    const char* photos[] = {"astronaut_exif_rotated.jpg", "rocket.jpg", "retina.jpg", "group_1_open.jpg"};
    std::vector<std::string> sources;
    for (int i = 0; i < 48; ++i) {
        sources.push_back(dir.file(std::string("card/IMG_").append(std::to_string(1000 + i)).append(".jpg")));
        write_with_folders(sources.back(), read_bytes(fs::path(ORVANTA_TEST_DATA) / photos[i % 4]));
    }
    const std::vector<CopyJob> jobs = build_copy_jobs(disk, dir.file("card"), {{"Wedding", sources}}, {},
                                                      [](const std::string& album, const std::string&) {
                                                          return XmpDecision{album, {}, false};
                                                      });
    DestinationLocks locks;
    // The whole job list is planned before a worker starts, so no job runs against a half-made
    // plan.
    locks.claims().plan(jobs);
    std::vector<CopyJobResult> results(jobs.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            // Fetching and raising `next` is one atomic step, so an index goes to one worker. Each
            // result slot thus has a single writer and needs no lock.
            for (std::size_t i = next++; i < jobs.size(); i = next++)
                results[i] = run_copy_job(jobs[i], disk, locks);
        });
    }
    for (std::thread& worker : workers) worker.join();

    std::vector<std::string> named;
    std::size_t copied = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        const CopyJobResult& result = results[i];
        if (!result.ok) {
            EXPECT_FALSE(result.reason.empty()) << result.src;
            continue;
        }
        ++copied;
        // Taken from the result, not the job, because a copy may end under another name than the
        // one asked for.
        named.push_back(fs::path(result.dest).lexically_relative(disk).string());
        EXPECT_TRUE(result.xmp_error.empty()) << result.xmp_error;
        EXPECT_TRUE(ends_whole(read_bytes(result.dest))) << result.dest << " is cut off";
        EXPECT_TRUE(same_pixels(result.dest, sources[i])) << result.dest;
        EXPECT_FALSE(read_xmp(result.dest).hierarchical.empty()) << result.dest;
    }
    EXPECT_GT(copied, 0u);
    EXPECT_LT(copied, jobs.size()) << "the disk never filled up: the test shows nothing";
    // The names were gathered in job order, while the comparison below goes by position.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(files_below(disk), named)
        << "a file other than the copies reported (a temporary?) is on the disk";
    for (const auto& entry : fs::recursive_directory_iterator(disk))
        EXPECT_EQ(entry.path().filename().string().find(".orvanta-"), std::string::npos) << entry.path();
}
