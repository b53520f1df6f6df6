// The lock file that gives a project one writer: seen by another process,
// taken over from a killed one, let go of on release, and found through every
// path to one file. Real files, real processes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "lock_holder.h"
#include "read_only_folder.h"
#include "test_support.h"
#include "utils/lock_file.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

// The id of a process that has ended.
pid_t ended_process() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST(LockFile, AnotherProcessSeesTheLockHeldAndWhoHoldsIt) {
    TempDir dir{"lock_seen"};
    const std::string project = dir.file("culling.json");
    LockHolder other(project);
    ASSERT_TRUE(other.holds());
    EXPECT_TRUE(fs::exists(dir.file(".culling.json.lock")));

    const LockFile mine = LockFile::take(project);
    EXPECT_EQ(mine.state(), LockFile::State::held_elsewhere);
    EXPECT_EQ(mine.owner().pid, other.pid());
    EXPECT_EQ(mine.owner().host, this_program().host);
    EXPECT_FALSE(mine.owner().since.empty());
    EXPECT_EQ(mine.path(), dir.file(".culling.json.lock"));

    // The other program closes the project: the lock and its file go.
    other.let_go();
    EXPECT_FALSE(fs::exists(dir.file(".culling.json.lock")));
    const LockFile now = LockFile::take(project);
    EXPECT_TRUE(now.held());
    EXPECT_TRUE(now.kernel_lock());
    EXPECT_EQ(now.owner().pid, ::getpid());
}

TEST(LockFile, AKilledProgramsLockIsTakenOverSilently) {
    TempDir dir{"lock_stale"};
    const std::string project = dir.file("culling.json");
    LockHolder crashed(project);
    ASSERT_TRUE(crashed.holds());
    const pid_t crashed_pid = crashed.pid();
    crashed.kill();
    // What a crash leaves: the lock file, naming a process that is gone.
    ASSERT_NE(read_bytes(dir.file(".culling.json.lock")).find(std::to_string(crashed_pid)),
              std::string::npos);

    LogCapture log_lines;
    LockFile mine = LockFile::take(project);
    EXPECT_TRUE(mine.held());
    EXPECT_EQ(mine.owner().pid, ::getpid());
    EXPECT_NE(read_bytes(dir.file(".culling.json.lock")).find(std::to_string(::getpid())), std::string::npos);
    EXPECT_TRUE(log_lines.contains("A stale lock was taken over: " + dir.file(".culling.json.lock") +
                                   " (process " + std::to_string(crashed_pid)));

    // And a third program now finds it held by us.
    LockHolder third(project);
    EXPECT_FALSE(third.holds());
}

TEST(LockFile, ReleaseLetsGoAndTheNextOneIn) {
    TempDir dir{"lock_release"};
    const std::string project = dir.file("culling.json");
    LockFile first = LockFile::take(project);
    ASSERT_TRUE(first.held());
    // Two locks in one process exclude each other as two programs do.
    const LockFile second = LockFile::take(project);
    EXPECT_EQ(second.state(), LockFile::State::held_elsewhere);
    EXPECT_EQ(second.owner().pid, ::getpid());

    // A lock moved on stays held; the one moved from holds nothing.
    LockFile moved = std::move(first);
    EXPECT_TRUE(moved.held());
    EXPECT_FALSE(first.held());
    EXPECT_TRUE(fs::exists(moved.path()));
    moved.release();
    EXPECT_FALSE(fs::exists(dir.file(".culling.json.lock")));
    EXPECT_TRUE(LockFile::take(project).held());
    // Let go of when it goes: nothing is left in the folder.
    EXPECT_TRUE(leftovers(dir.path(), "").empty());
}

TEST(LockFile, EveryPathToOneFileFindsOneLock) {
    TempDir dir{"lock_paths"};
    fs::create_directories(dir.path() / "real");
    const std::string real = (dir.path() / "real" / "culling.json").string();
    write_bytes(real, "{}");
    fs::create_symlink(real, dir.path() / "link.json");
    const std::string through_dots = (dir.path() / "real" / ".." / "real" / "culling.json").string();

    EXPECT_EQ(LockFile::path_for(dir.file("link.json")),
              (dir.path() / "real" / ".culling.json.lock").string());
    EXPECT_EQ(LockFile::path_for(through_dots), (dir.path() / "real" / ".culling.json.lock").string());
    const LockFile by_link = LockFile::take(dir.file("link.json"));
    ASSERT_TRUE(by_link.held());
    EXPECT_EQ(LockFile::take(real).state(), LockFile::State::held_elsewhere);
    EXPECT_EQ(LockFile::take(through_dots).state(), LockFile::State::held_elsewhere);
}

TEST(LockFile, AFolderNotOursToWriteGivesNoLockAndSaysWhy) {
    TempDir dir{"lock_unwritable"};
    const std::string folder = dir.file("shared");
    ReadOnlyFolder read_only(folder);
    if (!read_only.effective())
        GTEST_SKIP() << "the folder could not be made read-only (root without chattr)";
    const LockFile lock = LockFile::take(folder + "/culling.json");
    EXPECT_EQ(lock.state(), LockFile::State::unavailable);
    EXPECT_NE(lock.error().find("cannot make the lock file " + folder + "/.culling.json.lock"),
              std::string::npos)
        << lock.error();
}

TEST(LockFile, ALockPlantedAsALinkIsNotFollowed) {
    TempDir dir{"lock_link"};
    const std::string elsewhere = dir.file("elsewhere.txt");
    write_bytes(elsewhere, "keep me");
    fs::create_symlink(elsewhere, dir.path() / ".culling.json.lock");
    const LockFile lock = LockFile::take(dir.file("culling.json"));
    EXPECT_FALSE(lock.held());
    EXPECT_EQ(read_bytes(elsewhere), "keep me");
}

// Where the file system has no flock() (some network drives), the owner in the
// lock file is all there is: these are the owners whose lock stays held.
TEST(LockFile, OwnersThatCannotRunAreToldFromOnesThatMay) {
    const LockOwner self = this_program();
    LockOwner ended = self;
    ended.pid = ended_process();
    ended.process_start = 0;
    LockOwner reused = self;  // our pid, but another start: the id was given again
    reused.process_start = self.process_start + 1;
    LockOwner restarted = self;
    restarted.boot_id = "another boot";
    LockOwner remote = ended;
    remote.host = self.host + "-elsewhere";
    const LockOwner unknown;
    const std::vector<std::tuple<const char*, LockOwner, bool>> cases = {
        {"this very process", self, true},
        {"a process that ended", ended, false},
        {"a process id used again", reused, false},
        {"a host restarted since", restarted, false},
        {"another host", remote, true},
        {"no owner written", unknown, false},
    };
    ASSERT_GT(self.process_start, 0);
    for (const auto& [name, owner, may_run] : cases) EXPECT_EQ(owner_may_run(owner), may_run) << name;
}
