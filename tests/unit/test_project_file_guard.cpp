// The guard of a project file: a file changed by someone else since it was
// read or written here is never written over; a file merely touched, copied
// back unchanged or removed is; a file another process holds is read-only.
// Real files, real processes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lock_holder.h"
#include "saving/project_file.h"
#include "test_support.h"
#include "utils/json_text.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

ProjectData decided(const std::string& photo) {
    ProjectData data;
    data.source_directory = "/photos";
    data.albums.front().photos.push_back(photo);
    return data;
}

std::string text_of(const ProjectData& data) { return dump_json_file_text(project_data_to_json(data)); }

// Sets the file's modification time back to what `state` says (an outside
// writer on a file system with coarse times looks like this).
void restore_time(const std::string& path, const FileState& state) {
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {static_cast<time_t>(state.modified_ns / 1'000'000'000),
                                       static_cast<long>(state.modified_ns % 1'000'000'000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The guard of a file it has just written itself.
std::shared_ptr<ProjectFile> written_by_us(const std::string& path) {
    auto file = ProjectFile::open(path);
    std::string error;
    EXPECT_EQ(file->write(decided("/photos/ours_1.jpg"), error), ProjectFile::WriteOutcome::written) << error;
    return file;
}

}  // namespace

TEST(ProjectFileGuard, AFileChangedOutsideIsNeverWrittenOver) {
    TempDir dir{"guard_changed"};
    const std::string path = dir.file("culling.json");
    const std::string theirs = text_of(decided("/photos/theirs.jpg"));
    const std::vector<std::pair<const char*, std::function<void()>>> outside_changes = {
        {"rewritten where it stands", [&] { write_bytes(path, theirs); }},
        {"replaced by a rename",
         [&] {
             write_bytes(path + ".new", theirs);
             fs::rename(path + ".new", path);
         }},
        {"replaced by a rename, same size and time",
         [&] {
             const FileState before = *file_state(path);
             // Same length as ours, so that only the inode tells.
             std::string same_size = read_bytes(path);
             same_size.replace(same_size.find("ours_1"), 6, "them_1");
             write_bytes(path + ".new", same_size);
             restore_time(path + ".new", before);
             fs::rename(path + ".new", path);
         }},
        {"removed, then made again by someone",
         [&] {
             fs::remove(path);
             write_bytes(path, theirs);
         }},
    };
    for (const auto& [name, change] : outside_changes) {
        SCOPED_TRACE(name);
        fs::remove(path);
        const auto file = written_by_us(path);
        change();
        const std::string outside = read_bytes(path);
        std::string error;
        EXPECT_EQ(file->write(decided("/photos/ours_2.jpg"), error),
                  ProjectFile::WriteOutcome::changed_outside);
        EXPECT_NE(error.find("changed by another program"), std::string::npos) << error;
        EXPECT_EQ(read_bytes(path), outside);
        // The file has gone its own way: never written here again, even once
        // it looks as it did.
        write_bytes(path, text_of(decided("/photos/ours_1.jpg")));
        EXPECT_EQ(file->write(decided("/photos/ours_3.jpg"), error),
                  ProjectFile::WriteOutcome::changed_outside);
        EXPECT_EQ(read_bytes(path), text_of(decided("/photos/ours_1.jpg")));
    }
}

TEST(ProjectFileGuard, WhatIsNoChangeIsWrittenOver) {
    TempDir dir{"guard_unchanged"};
    const std::string path = dir.file("culling.json");
    const std::vector<std::pair<const char*, std::function<void()>>> no_changes = {
        {"untouched", [] {}},
        {"touched", [&] { fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5)); }},
        {"the same text copied back",
         [&] {
             const std::string same = read_bytes(path);
             write_bytes(path + ".copy", same);
             fs::rename(path + ".copy", path);
         }},
        {"removed", [&] { fs::remove(path); }},
    };
    for (const auto& [name, change] : no_changes) {
        SCOPED_TRACE(name);
        fs::remove(path);
        const auto file = written_by_us(path);
        change();
        std::string error;
        EXPECT_EQ(file->write(decided("/photos/ours_2.jpg"), error), ProjectFile::WriteOutcome::written)
            << error;
        EXPECT_EQ(read_bytes(path), text_of(decided("/photos/ours_2.jpg")));
    }
}

TEST(ProjectFileGuard, TheVersionReadIsTheOneGuarded) {
    TempDir dir{"guard_read"};
    const std::string path = dir.file("culling.json");
    write_bytes(path, text_of(decided("/photos/on_disk.jpg")));
    const auto file = ProjectFile::open(path);
    file->remember(*ProjectFile::current_version(path));
    // Written by someone after it was read here.
    write_bytes(path, text_of(decided("/photos/later.jpg")));
    std::string error;
    EXPECT_EQ(file->write(decided("/photos/ours.jpg"), error), ProjectFile::WriteOutcome::changed_outside);
    EXPECT_EQ(read_bytes(path), text_of(decided("/photos/later.jpg")));

    // A file that was not there when read: one made since is someone else's.
    const std::string fresh = dir.file("fresh.json");
    auto absent = ProjectFile::open(fresh);
    absent->remember(*ProjectFile::current_version(fresh));
    write_bytes(fresh, "{}");
    EXPECT_EQ(absent->write(decided("/photos/ours.jpg"), error), ProjectFile::WriteOutcome::changed_outside);
    EXPECT_EQ(read_bytes(fresh), "{}");

    // A name just chosen, of which nothing is known: written as it is.
    absent.reset();
    const auto chosen = ProjectFile::open(fresh);
    EXPECT_EQ(chosen->write(decided("/photos/ours.jpg"), error), ProjectFile::WriteOutcome::written) << error;
}

TEST(ProjectFileGuard, AFileAnotherProcessHoldsIsReadOnly) {
    TempDir dir{"guard_held"};
    const std::string path = dir.file("culling.json");
    write_bytes(path, "{}");
    LockHolder other(path);
    ASSERT_TRUE(other.holds());
    const auto file = ProjectFile::open(path);
    EXPECT_EQ(file->access(), ProjectFile::Access::read_only);
    EXPECT_EQ(file->lock().owner().pid, other.pid());
    std::string error;
    EXPECT_EQ(file->write(decided("/photos/ours.jpg"), error), ProjectFile::WriteOutcome::read_only);
    EXPECT_EQ(read_bytes(path), "{}");

    other.let_go();
    const auto after = ProjectFile::open(path);
    EXPECT_EQ(after->access(), ProjectFile::Access::exclusive);
    EXPECT_EQ(after->write(decided("/photos/ours.jpg"), error), ProjectFile::WriteOutcome::written) << error;
}

TEST(ProjectFileGuard, AConflictCopyTakesAFreeNameBesideTheFile) {
    TempDir dir{"guard_names"};
    const std::string path = dir.file("wedding.json");
    const std::string first = ProjectFile::conflict_copy_path(path);
    EXPECT_EQ(fs::path(first).parent_path(), dir.path());
    EXPECT_EQ(fs::path(first).filename().string().rfind("wedding (conflict ", 0), 0u) << first;
    EXPECT_EQ(fs::path(first).extension(), ".json");
    EXPECT_EQ(first.find(':'), std::string::npos);
    write_bytes(first, "{}");
    const std::string second = ProjectFile::conflict_copy_path(path);
    EXPECT_NE(second, first);
    EXPECT_FALSE(fs::exists(second));
}
