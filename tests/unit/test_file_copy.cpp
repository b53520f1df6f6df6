/*
 * Checks a whole-file copy against a real disk: the bytes, times and permission bits that must
 * arrive, the folders made on the way, and the state left behind by a failure. The tests put their
 * destinations in a temporary folder, run the copy, then compare the result's ok flag and error
 * text with what is on disk afterwards. Failures must carry an error text and leave earlier files
 * as they were. The cross-device test also needs /dev/shm on another file system than the
 * temporary folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "copying/file_copy.h"
#include "file_tree.h"
#include "read_only_folder.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

const std::string PHOTO = std::string(ORVANTA_TEST_DATA) + "/chelsea.png";


// A failed stat is recorded but does not stop the test; the caller then gets a struct of zeros.
struct stat stat_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

}  // namespace

TEST(FileCopy, CopiesAPhotoIntoFoldersItMakes) {
    TempDir dir("copy");
    const std::string dest = dir.file("D/Default/2023/trip/chelsea.png");
    const FileCopyResult result = copy_file_whole(PHOTO, dest);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(read_bytes(dest), read_bytes(PHOTO));
    // Listing everything below the folder also catches a temporary file left beside the copy.
    EXPECT_EQ(files_below(dir.path()), std::vector<std::string>{"D/Default/2023/trip/chelsea.png"});
}

// Photos often go from one disk to another, where the kernel cannot copy a file
// range directly and the copy falls back to other ways.
TEST(FileCopy, CopiesAcrossFileSystems) {
    TempDir dir("copy");
    const fs::path other = "/dev/shm";
    ASSERT_TRUE(fs::is_directory(other)) << "needs a tmpfs at /dev/shm";
    ASSERT_NE(stat_of(other).st_dev, stat_of(dir.path()).st_dev) << "/dev/shm is on the same file system";
    // This file lies outside the TempDir, so the process id keeps simultaneous runs apart and the
    // test has to remove it itself.
    const std::string src = (other / ("orvanta_test_" + std::to_string(::getpid()) + ".jpg")).string();
    std::string content(3 << 20, '\0');
    // Over 3 MiB the bytes run 0, 18, 37 and so on, repeating every 1792 (7 * 256). No
    // power-of-two block size is a multiple of that, so a block copied to the wrong place changes
    // the content.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 / 7);
    write_with_folders(src, content);
    const FileCopyResult result = copy_file_whole(src, dir.file("dest/Default/a.jpg"));
    const std::string copied = read_bytes(dir.file("dest/Default/a.jpg"));
    // Removed before the assertion, because a failing ASSERT leaves the test at once and would
    // leave the file in /dev/shm.
    fs::remove(src);
    ASSERT_TRUE(result.ok) << result.error;
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(copied == content);
}

TEST(FileCopy, KeepsTimesToTheNanosecondAndPermissionBits) {
    TempDir dir("copy");
    // 0444 gives a source without write permission, and 02750 carries the set-group-ID bit beyond
    // the usual nine.
    const mode_t modes[] = {0640, 0755, 0600, 0444, 0700, 02750};
    for (const mode_t mode : modes) {
        const std::string src = dir.file("src/" + std::to_string(mode) + ".jpg");
        write_with_folders(src, "photo " + std::to_string(mode));
        ASSERT_EQ(::chmod(src.c_str(), mode), 0);
        // Access time first, then modification time. They differ in both parts, so swapped or
        // truncated times show up. They are set after the write, which would otherwise replace
        // them.
        const struct timespec times[2] = {{1000000000, 111111111}, {981173106, 987654321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), times, 0), 0);

        const std::string dest = dir.file("dest/" + std::to_string(mode) + ".jpg");
        const FileCopyResult result = copy_file_whole(src, dest);
        ASSERT_TRUE(result.ok) << result.error;
        // Taken before the content is read below, since reading may move the access time.
        const struct stat copied = stat_of(dest);
        // The mask drops the file type and keeps the permission, set-ID and sticky bits.
        EXPECT_EQ(copied.st_mode & 07777, mode);
        EXPECT_EQ(copied.st_atim.tv_sec, times[0].tv_sec);
        EXPECT_EQ(copied.st_atim.tv_nsec, times[0].tv_nsec);
        EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
        EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
        EXPECT_EQ(read_bytes(dest), "photo " + std::to_string(mode));
    }
}

TEST(FileCopy, CopyingTwiceOverwritesAndLeavesNoTemporaryFile) {
    TempDir dir("copy");
    const std::string src = dir.file("src/a.jpg");
    const std::string dest = dir.file("dest/a.jpg");
    write_with_folders(src, std::string(300000, 'a'));
    ASSERT_TRUE(copy_file_whole(src, dest).ok);
    // Five bytes replace 300000, so any tail of the old content would be noticed.
    write_with_folders(src, "short");
    // Overwriting replaces even a file the user may not write to.
    ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
    const FileCopyResult again = copy_file_whole(src, dest);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(read_bytes(dest), "short");
    EXPECT_EQ(files_below(dir.file("dest")), std::vector<std::string>{"a.jpg"});
}

TEST(FileCopy, AMissingSourceFailsWithTheSystemsTextAndWritesNothing) {
    TempDir dir("copy");
    const FileCopyResult result = copy_file_whole(dir.file("gone.jpg"), dir.file("dest/Default/gone.jpg"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(os_text(ENOENT)), std::string::npos) << result.error;
    EXPECT_NE(result.error.find("gone.jpg"), std::string::npos) << result.error;
    // Not even the top destination folder may remain when the source cannot be read.
    EXPECT_FALSE(fs::exists(dir.file("dest")));
}

TEST(FileCopy, AFolderAsSourceOrAsTargetFailsAndKeepsWhatIsThere) {
    TempDir dir("copy");
    const FileCopyResult from_folder = copy_file_whole(dir.path().string(), dir.file("dest/x.jpg"));
    EXPECT_FALSE(from_folder.ok);
    EXPECT_NE(from_folder.error.find(os_text(EISDIR)), std::string::npos) << from_folder.error;

    // The folder in the target's place is not empty, so replacing it would lose keep.txt.
    write_with_folders(dir.file("dest/taken/keep.txt"), "keep");
    const FileCopyResult onto_folder = copy_file_whole(PHOTO, dir.file("dest/taken"));
    EXPECT_FALSE(onto_folder.ok);
    EXPECT_FALSE(onto_folder.error.empty());
    // This also shows that the first failed copy left no x.jpg.
    EXPECT_EQ(files_below(dir.file("dest")), std::vector<std::string>{"taken/keep.txt"});
}

TEST(FileCopy, AReadOnlyDestinationFailsWithTheSystemsText) {
    TempDir dir("copy");
    const ReadOnlyFolder read_only(dir.file("ro"));
    ASSERT_TRUE(read_only.effective())
        << "cannot make a folder read-only for root (needs CAP_LINUX_IMMUTABLE)";
    // One target lies directly in the folder; the other first needs a subfolder made there.
    for (const std::string dest : {dir.file("ro/a.png"), dir.file("ro/Default/a.png")}) {
        const FileCopyResult result = copy_file_whole(PHOTO, dest);
        EXPECT_FALSE(result.ok) << dest;
        // Missing write permission gives EACCES, while a folder marked immutable gives EPERM.
        const bool system_text = result.error.find(os_text(EACCES)) != std::string::npos ||
                                 result.error.find(os_text(EPERM)) != std::string::npos;
        EXPECT_TRUE(system_text) << result.error;
    }
    EXPECT_TRUE(fs::is_empty(dir.file("ro")));
}

TEST(FileCopy, AFileInPlaceOfAFolderFailsWithTheSystemsText) {
    TempDir dir("copy");
    write_with_folders(dir.file("dest/Default"), "a file where the album folder should be");
    // The path needs Default to be a folder, which must not be achieved by replacing the file.
    const FileCopyResult result = copy_file_whole(PHOTO, dir.file("dest/Default/a.png"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(read_bytes(dir.file("dest/Default")), "a file where the album folder should be");
}
