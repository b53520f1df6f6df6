/*
 * Runs single copy jobs on real files and checks both the returned CopyJobResult and what is on
 * disk afterwards: bytes, times, permission bits and the names left in the destination. The tests
 * go through copy_one, which hands run_copy_job a fresh set of locks; the one about a changing
 * photo calls run_copy_job itself, because it also varies the job's decision. That test sets a
 * copy hook that refers to its local variables, so the hook has to be cleared after each run.
 * Failure tests look for the operating system's own text in the reason and then check that nothing
 * was written or replaced.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <system_error>
#include <thread>

#include "copying/copy_hook.h"
#include "copying/copy_job.h"
#include "copying/destination_locks.h"
#include "copying/source_file.h"
#include "file_tree.h"
#include "read_only_folder.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Used only as a source to read from. Tests that change their source write one of their own below
// a temporary folder.
const std::string PHOTO = std::string(ORVANTA_TEST_DATA) + "/chelsea.png";


// One job, as the copy runs it: `dest` below the destination folder `destination`.
CopyJobResult copy_one(const std::string& src, const std::string& dest, const std::string& destination) {
    // The locks live for this one call, so when a test copies twice the second job shares no lock
    // object with the first and has to find the earlier copy on disk.
    DestinationLocks locks;
    return run_copy_job({src, dest}, destination, locks);
}

// The return type needs the word struct because stat is also the name of a function. The check is
// an EXPECT since gtest's ASSERT macros return without a value and cannot be used here; after a
// failure the caller goes on with the zeroed struct.
struct stat stat_of(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
}

}  // namespace

TEST(FileCopy, CopiesAPhotoIntoFoldersItMakes) {
    TempDir dir("copy");
    const std::string dest = dir.file("D/Default/2023/trip/chelsea.png");
    const CopyJobResult result = copy_one(PHOTO, dest, dir.file("D"));
    ASSERT_TRUE(result.ok) << result.reason;
    EXPECT_TRUE(result.reason.empty());
    EXPECT_FALSE(result.already_there);
    EXPECT_EQ(read_bytes(dest), read_bytes(PHOTO));
    // Lists the whole temporary folder, not just the destination, so a temporary file left
    // anywhere below it would fail the test.
    EXPECT_EQ(files_below(dir.path()), std::vector<std::string>{"D/Default/2023/trip/chelsea.png"});
}

// Photos often go from one disk to another, where the kernel cannot copy a file
// range directly and the copy falls back to other ways.
TEST(FileCopy, CopiesAcrossFileSystems) {
    TempDir dir("copy");
    const fs::path other = "/dev/shm";
    ASSERT_TRUE(fs::is_directory(other)) << "needs a tmpfs at /dev/shm";
    // Equal device numbers would mean that both paths lie on one file system, and the test would
    // pass without trying the case it is for.
    ASSERT_NE(stat_of(other).st_dev, stat_of(dir.path()).st_dev) << "/dev/shm is on the same file system";
    // The source lies outside the TempDir, in a folder shared by the whole machine; the process id
    // keeps test processes running at the same time from using the same file.
    const std::string src = (other / ("orvanta_test_" + std::to_string(::getpid()) + ".jpg")).string();
    std::string content(3 << 20, '\0');
    // Fills the 3 MiB (3,145,728 bytes) with a changing pattern, starting 0, 18, 37, so that a
    // chunk that is missing, repeated or left as zeros shows up in the comparison.
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 / 7);
    write_with_folders(src, content);
    const CopyJobResult result = copy_one(src, dir.file("dest/Default/a.jpg"), dir.file("dest"));
    const std::string copied = read_bytes(dir.file("dest/Default/a.jpg"));
    // Removed before the first check of the result: ASSERT_TRUE leaves the test when it fails, and
    // no TempDir would clean up this file.
    fs::remove(src);
    ASSERT_TRUE(result.ok) << result.reason;
    // Compared as a bool so that a failure does not print two strings of 3 MiB each.
    EXPECT_TRUE(copied == content);
}

TEST(FileCopy, KeepsTimesToTheNanosecondAndPermissionBits) {
    TempDir dir("copy");
    // Includes a mode without write permission (0444) and one with the set-group-ID bit (02750),
    // so the copy has to carry more than the usual nine bits. File names use the decimal value:
    // 0640 gives 416.jpg.
    const mode_t modes[] = {0640, 0755, 0600, 0444, 0700, 02750};
    for (const mode_t mode : modes) {
        const std::string src = dir.file("src/" + std::to_string(mode) + ".jpg");
        write_with_folders(src, "photo " + std::to_string(mode));
        // The content is written first, since 0444 would refuse a later write by an ordinary user,
        // and writing after utimensat would move the modification time again.
        ASSERT_EQ(::chmod(src.c_str(), mode), 0);
        // The access time comes first, the modification time second. They differ in both seconds
        // and nanoseconds, so swapped or rounded times are noticed.
        const struct timespec times[2] = {{1000000000, 111111111}, {981173106, 987654321}};
        ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), times, 0), 0);

        const std::string dest = dir.file("dest/" + std::to_string(mode) + ".jpg");
        const CopyJobResult result = copy_one(src, dest, dir.file("dest"));
        ASSERT_TRUE(result.ok) << result.reason;
        // Taken before read_bytes opens the copy, because reading a file can update its access
        // time.
        const struct stat copied = stat_of(dest);
        // The mask 07777 drops the file type and keeps the permission bits with set-user-ID,
        // set-group-ID and sticky.
        EXPECT_EQ(copied.st_mode & 07777, mode);
        EXPECT_EQ(copied.st_atim.tv_sec, times[0].tv_sec);
        EXPECT_EQ(copied.st_atim.tv_nsec, times[0].tv_nsec);
        EXPECT_EQ(copied.st_mtim.tv_sec, times[1].tv_sec);
        EXPECT_EQ(copied.st_mtim.tv_nsec, times[1].tv_nsec);
        EXPECT_EQ(read_bytes(dest), "photo " + std::to_string(mode));
    }
}

// A copy already there is left as it is, even one its user may not write to; a
// different photo under the name is never replaced but goes beside it.
TEST(FileCopy, CopyingAgainLeavesTheCopyAndPutsAChangedPhotoBesideIt) {
    TempDir dir("copy");
    const std::string src = dir.file("src/a.jpg");
    const std::string dest = dir.file("dest/a.jpg");
    write_with_folders(src, std::string(300000, 'a'));
    ASSERT_TRUE(copy_one(src, dest, dir.file("dest")).ok);
    ASSERT_EQ(::chmod(dest.c_str(), 0444), 0);
    // The inode number is kept for the check below: a new file renamed over the copy would have a
    // different one.
    const struct stat first = stat_of(dest);
    const CopyJobResult again = copy_one(src, dest, dir.file("dest"));
    ASSERT_TRUE(again.ok) << again.reason;
    EXPECT_TRUE(again.already_there);
    // The fallback passed to value() is false, so a record without the key fails here too.
    EXPECT_EQ(again.to_record().value("already_there", false), true);
    EXPECT_EQ(stat_of(dest).st_ino, first.st_ino) << "the copy was written again";

    // Same source path, now 5 bytes instead of 300000, so the copy under the name no longer
    // matches.
    write_with_folders(src, "short");
    const CopyJobResult changed = copy_one(src, dest, dir.file("dest"));
    ASSERT_TRUE(changed.ok) << changed.reason;
    EXPECT_FALSE(changed.already_there);
    // The key is left out of the record when the flag is false, not stored as false.
    EXPECT_FALSE(changed.to_record().contains("already_there"));
    // The number goes before the ending, and result.dest tells the caller the name really used,
    // which is not the one the job asked for.
    EXPECT_EQ(changed.dest, dir.file("dest/a (2).jpg"));
    EXPECT_EQ(read_bytes(dest), std::string(300000, 'a'));
    EXPECT_EQ(read_bytes(changed.dest), "short");
    EXPECT_EQ(files_below(dir.file("dest")), (std::vector<std::string>{"a (2).jpg", "a.jpg"}));
}

TEST(FileCopy, AMissingSourceFailsWithTheSystemsTextAndWritesNothing) {
    TempDir dir("copy");
    const CopyJobResult result = copy_one(dir.file("gone.jpg"), dir.file("dest/Default/gone.jpg"), dir.file("dest"));
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.reason.find(os_text(ENOENT)), std::string::npos) << result.reason;
    EXPECT_NE(result.reason.find("gone.jpg"), std::string::npos) << result.reason;
    // Not even the destination folder may exist, so the source has to be found missing before any
    // folder is made.
    EXPECT_FALSE(fs::exists(dir.file("dest")));
}

TEST(FileCopy, AFolderAsSourceFailsAndAFolderUnderTheNameStays) {
    TempDir dir("copy");
    const CopyJobResult from_folder = copy_one(dir.path().string(), dir.file("dest/x.jpg"), dir.file("dest"));
    EXPECT_FALSE(from_folder.ok);
    EXPECT_NE(from_folder.reason.find(os_text(EISDIR)), std::string::npos) << from_folder.reason;

    write_with_folders(dir.file("dest/taken/keep.txt"), "keep");
    const CopyJobResult onto_folder = copy_one(PHOTO, dir.file("dest/taken"), dir.file("dest"));
    EXPECT_TRUE(onto_folder.ok) << onto_folder.reason;
    // A folder occupying the name counts like a different photo. The requested name has no ending,
    // so the number goes at its end, and the source's .png is not added.
    EXPECT_EQ(onto_folder.dest, dir.file("dest/taken (2)"));
    EXPECT_EQ(files_below(dir.file("dest")), (std::vector<std::string>{"taken (2)", "taken/keep.txt"}));
}

TEST(FileCopy, AReadOnlyDestinationFailsWithTheSystemsText) {
    TempDir dir("copy");
    const ReadOnlyFolder read_only(dir.file("ro"));
    ASSERT_TRUE(read_only.effective())
        << "cannot make a folder read-only for root (needs CAP_LINUX_IMMUTABLE)";
    // The first path needs a new file in the read-only folder itself, the second a new folder
    // there, so both kinds of creation have to report the failure.
    for (const std::string dest : {dir.file("ro/a.png"), dir.file("ro/Default/a.png")}) {
        const CopyJobResult result = copy_one(PHOTO, dest, dir.file("ro"));
        EXPECT_FALSE(result.ok) << dest;
        // Which error comes back depends on how the folder was protected: missing write permission
        // gives EACCES, an immutable folder EPERM.
        const bool system_text = result.reason.find(os_text(EACCES)) != std::string::npos ||
                                 result.reason.find(os_text(EPERM)) != std::string::npos;
        EXPECT_TRUE(system_text) << result.reason;
    }
    EXPECT_TRUE(fs::is_empty(dir.file("ro")));
}

TEST(FileCopy, AFileInPlaceOfAFolderFailsWithTheSystemsText) {
    TempDir dir("copy");
    // A regular file holds the name Default, so the folder the copy needs cannot be made. Reading
    // the file back at the end shows that it was not replaced to make room.
    write_with_folders(dir.file("dest/Default"), "a file where the album folder should be");
    const CopyJobResult result = copy_one(PHOTO, dir.file("dest/Default/a.png"), dir.file("dest"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_EQ(read_bytes(dir.file("dest/Default")), "a file where the album folder should be");
}

// Copying a FIFO would wait for a writer for good, a device could read without
// end: they fail at once and say what they are. A job that hangs fails the test
// (the FIFO is then opened for writing so that the job can end).
TEST(FileCopy, OnlyRegularFilesAreCopiedAndTheOthersFailAtOnceWithTheirKind) {
    TempDir dir("copy_kinds");
    fs::create_directories(dir.file("src"));
    const std::string fifo = dir.file("src/b.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string socket_path = dir.file("src/c.jpg");
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The struct starts zeroed and one byte is held back, so the path in sun_path ends with a zero
    // byte.
    socket_path.copy(address.sun_path, sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << socket_path;
    ::symlink(fifo.c_str(), dir.file("src/link_to_fifo.jpg").c_str());

    // The link is followed to find the kind, so it is reported as a FIFO, while the reason still
    // has to name the link's own path.
    const std::pair<std::string, const char*> cases[] = {
        {fifo, "not a regular file (a FIFO)"},
        {socket_path, "not a regular file (a socket)"},
        {"/dev/zero", "not a regular file (a character device)"},
        {dir.file("src/link_to_fifo.jpg"), "not a regular file (a FIFO)"},
    };
    for (const auto& [src, said] : cases) {
        SCOPED_TRACE(src);
        std::promise<CopyJobResult> done;
        std::future<CopyJobResult> result = done.get_future();
        // The job runs on its own thread so that the test can stop waiting for it. src is captured
        // by a copy of its own because it is a structured binding, which C++17 does not let a
        // lambda capture directly.
        std::thread job([&, src = src] { done.set_value(copy_one(src, dir.file("dest/Default/x.jpg"), dir.file("dest"))); });
        const bool ended = result.wait_for(30s) == std::future_status::ready;
        // A reader blocked in opening the FIFO goes on once a writer appears, and closing at once
        // gives it the end of the file.
        if (!ended) ::close(::open(fifo.c_str(), O_WRONLY));
        // Joined before the ASSERT, since leaving the test with a joinable std::thread would
        // terminate the whole process.
        job.join();
        ASSERT_TRUE(ended) << "the copy of a " << said << " hangs";
        const CopyJobResult failed = result.get();
        EXPECT_FALSE(failed.ok);
        EXPECT_NE(failed.reason.find(said), std::string::npos) << failed.reason;
        EXPECT_NE(failed.reason.find(src), std::string::npos) << failed.reason;
    }
    ::close(listener);
    EXPECT_FALSE(fs::exists(dir.file("dest"))) << "a refused source still made folders";
}

// A photo changed between its reading and the check that follows (here through
// the copy's hook, at that moment) fails, and neither a copy nor a temporary
// file remains: shrunk, grown, touched, replaced; read by the kernel (no
// decision) or into memory (a decision written in).
TEST(FileCopy, APhotoThatChangesWhileItIsCopiedFailsAndLeavesNothing) {
    const std::string jpeg = read_bytes(std::string(ORVANTA_TEST_DATA) + "/images/orientation_6.jpg");
    // The four changes differ in what they leave to notice: shrinking and growing alter the size,
    // touching alters only the times, and replacing puts another file with the same bytes under
    // the name.
    const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> changes = {
        {"shrunk", [](const std::string& path) { ::truncate(path.c_str(), 1000); }},
        {"grown", [](const std::string& path) { std::ofstream(path, std::ios::app) << "more"; }},
        {"touched", [](const std::string& path) { ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0); }},
        {"replaced",
         [&](const std::string& path) {
             // Written under another name and renamed over the source, so the path leads to a new
             // inode while a descriptor already open still reads the old file.
             write_bytes(path + ".new", jpeg);
             fs::rename(path + ".new", path);
         }},
    };
    for (const auto& [what, change] : changes) {
        for (const bool with_decision : {false, true}) {
            SCOPED_TRACE(std::string(what) + (with_decision ? " with a decision" : " without"));
            TempDir dir("copy_changed");
            const std::string src = dir.file("src/a.jpg");
            write_with_folders(src, jpeg);
            // Sets the source's times far in the past, so that the later touch gives a clearly
            // different time even when the test runs within one clock tick.
            const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
            ::utimensat(AT_FDCWD, src.c_str(), old_times, 0);
            // Acts only at the read stage and only for this source. It holds references to
            // variables of this loop pass, so it must not stay set beyond it.
            set_copy_hook([&, change = change](CopyStage stage, const std::string& path) {
                if (stage == CopyStage::read && path == src) change(src);
            });
            DestinationLocks locks;
            CopyJob job{src, dir.file("dest/Default/a.jpg")};
            if (with_decision) job.decision = XmpDecision{"Default", {}, false};
            const CopyJobResult result = run_copy_job(job, dir.file("dest"), locks);
            // Cleared before the checks, while src and change still exist.
            set_copy_hook({});
            EXPECT_FALSE(result.ok);
            EXPECT_NE(result.reason.find(CHANGED_WHILE_COPYING), std::string::npos) << result.reason;
            // The destination folder itself stays; is_empty would throw if it were missing.
            EXPECT_TRUE(fs::is_empty(dir.file("dest/Default"))) << "a copy or a temporary file remains";
        }
    }
}

// Leftovers of a killed copy (ours, unlocked) go at the next copy into their
// folder; one a running copy holds locked stays, and so does another program's
// hidden file.
TEST(FileCopy, StaleTemporariesAreRemovedAtTheNextCopyAndLiveOnesKept) {
    TempDir dir("copy_stale");
    const std::string folder = dir.file("dest/Default");
    // The stale and the live name share one shape, a leading dot and .orvanta- with six characters
    // after the photo's name; the foreign one lacks the .orvanta- part.
    const std::string stale = folder + "/.IMG_1.jpg.orvanta-Ab12Cd";
    const std::string live = folder + "/.IMG_2.jpg.orvanta-Xy34Zw";
    const std::string foreign = folder + "/.IMG_3.jpg.Qw56Er";
    for (const std::string& path : {stale, live, foreign}) write_with_folders(path, "half a photo");
    const int held = ::open(live.c_str(), O_RDONLY);
    // An flock belongs to the open file description, so the copy meets this lock as another
    // holder's even though it runs in the same process. It is released only after the copy has
    // ended.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    write_with_folders(dir.file("src/a.jpg"), "photo");
    // Copies a.jpg, while the leftovers belong to other photos: the cleaning goes by folder, not
    // by the name being copied.
    ASSERT_TRUE(copy_one(dir.file("src/a.jpg"), folder + "/a.jpg", dir.file("dest")).ok);
    ::close(held);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(foreign));
    EXPECT_EQ(read_bytes(folder + "/a.jpg"), "photo");
}
