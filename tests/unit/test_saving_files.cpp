// Saving in the places and with the names that real disks hold: file names that
// are not UTF-8, project paths that are links, folders that may not be written,
// files whose mode locks their owner out, and a closed standard error stream.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "read_only_folder.h"
#include "test_support.h"
#include "utils/json_text.h"
#include "utils/standard_streams.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

TEST(ByteEscapes, StringsThatAreNotUtf8RoundTripThroughTheFileText) {
    struct Case {
        const char* name;
        std::string value;
        const char* written;  // how the string stands in the file
    };
    const std::vector<Case> cases = {
        {"a Latin-1 name", "/photos/caf\xe9.png", R"("/photos/caf\udce9.png")"},
        {"bytes around valid UTF-8", "\xff\xc3\xa9\xfe", R"("\udcff\u00e9\udcfe")"},
        {"a cut-off sequence", "x\xe2\x82", R"("x\udce2\udc82")"},
        {"an encoded surrogate", "\xed\xb3\xa9", R"("\udced\udcb3\udca9")"},
        {"a NUL beside a bad byte", std::string("a\0\x80", 3), R"("a\u0000\udc80")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value stands both as an array element and as an object key, so keys have to survive
        // the round trip too.
        const OrderedJson document = {{"photos", {c.value, "plain.png"}}, {c.value, 1}};
        const std::string text = dump_json_file_text(document);
        EXPECT_NE(text.find(c.written), std::string::npos) << text;
        const JsonReadResult read = parse_json_text(text);
        ASSERT_EQ(read.status, JsonReadStatus::ok) << read.error;
        EXPECT_EQ(read.value, document);
    }
}

TEST(ByteEscapes, TheReaderTakesWhatOtherWritersProduceAndKeepsRealText) {
    struct Case {
        const char* name;
        std::string text;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"a scripting language's escaped byte", R"(["caf\udce9.png"])", "caf\xe9.png"},
        {"upper-case hex", R"(["\uDCE9"])", "\xe9"},
        {"a valid surrogate pair stays a character", R"(["\ud83d\udcf7"])", "\xf0\x9f\x93\xb7"},
        {"an escaped backslash is not an escape", R"(["\\udce9"])", "\\udce9"},
        {"a real NUL", R"(["a\u0000b"])", std::string("a\0b", 3)},
        {"a real U+00E9 after a NUL", R"(["\u0000\u00e9"])", std::string("\0\xc3\xa9", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JsonReadResult read = parse_json_text(c.text);
        ASSERT_EQ(read.status, JsonReadStatus::ok) << read.error;
        EXPECT_EQ(read.value[0].get<std::string>(), c.value);
    }
    // Raw bytes that are not UTF-8 are still refused: only the escapes are taken.
    EXPECT_EQ(parse_json_text("[\"caf\xe9\"]").status, JsonReadStatus::failed);
    EXPECT_EQ(parse_json_text(R"(["\udc41"])").status, JsonReadStatus::failed);
}

// Odd bytes go through each place a name can take here: a rejected photo, an album's name and a
// photo in that album. No image is created, as only the paths matter.
TEST(SavingFiles, APhotoNameThatIsNotUtf8IsDecidedSavedAndReopenedByteForByte) {
    TempDir dir("non_utf8");
    const std::string odd = (dir.path() / "caf\xe9.png").string();
    const std::string plain = (dir.path() / "plain.png").string();
    ProjectManager project;
    project.set_project_path(dir.file("project.json"));
    project.set_source_directory(dir.path().string());
    project.add_rejected_photo(odd);
    project.add_active_album_photo(plain);
    // The hex escape ends before the "l", so the name holds the single byte EF.
    project.add_album("Fam\xeflie");
    project.add_selected_photo_2_album("Fam\xeflie", dir.file("b\xf6se.jpg"));
    ASSERT_TRUE(project.save_project());

    const std::string text = read_bytes(dir.file("project.json"));
    EXPECT_NE(text.find("caf\\udce9.png"), std::string::npos);
    // Without the cast, a signed char of 0x80 or more would be negative and pass the comparison.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        << "the file is pure ASCII";
    ProjectManager reopened;
    ASSERT_TRUE(reopened.load_project(dir.file("project.json")));
    EXPECT_EQ(reopened.rejected_photos(), PhotoList{odd});
    EXPECT_EQ(reopened.get_album_photos("Default"), PhotoList{plain});
    EXPECT_EQ(reopened.get_album_photos("Fam\xeflie"), PhotoList{dir.file("b\xf6se.jpg")});
}

TEST(SavingFiles, AProjectPathThatIsALinkUpdatesItsTargetAndStaysALink) {
    TempDir dir("link");
    fs::create_directories(dir.path() / "real");
    write_bytes(dir.path() / "real" / "project.json", "{}");
    // Link targets are relative to the folder the link lies in, not to the working directory, so
    // the save has to resolve them from there, through both links.
    fs::create_symlink("real/project.json", dir.path() / "link.json");
    fs::create_symlink("link.json", dir.path() / "link_to_link.json");

    ProjectManager project;
    project.set_project_path(dir.file("link_to_link.json"));
    project.add_rejected_photo("/p/a.jpg");
    ASSERT_TRUE(project.save_project());
    // Renaming a new file over the path as given would put a regular file where the link was.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.json"));
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link_to_link.json"));
    ProjectManager reopened;
    // Loaded by its real path, to show that the content reached the target itself.
    ASSERT_TRUE(reopened.load_project((dir.path() / "real" / "project.json").string()));
    EXPECT_EQ(reopened.rejected_photos(), PhotoList{"/p/a.jpg"});

    // A second save still reaches the target through the links.
    project.add_rejected_photo("/p/b.jpg");
    ASSERT_TRUE(project.save_project());
    ASSERT_TRUE(reopened.load_project(dir.file("link.json")));
    EXPECT_EQ(reopened.rejected_photos(), (PhotoList{"/p/a.jpg", "/p/b.jpg"}));
}

// The folder admits no temporary file, but the project file itself can be written, so saving falls
// back to writing into it.
TEST(SavingFiles, AWritableFileInAFolderThatIsNotIsRewrittenInPlace) {
    TempDir dir("locked_folder");
    const fs::path folder = dir.path() / "shared";
    fs::create_directories(folder);
    const std::string path = (folder / "project.json").string();
    write_bytes(path, std::string(5000, ' '));  // longer than what is written: the rest must go
    // Declared outside the block so that its lines can still be checked after the folder is
    // released.
    LogCapture log_lines;
    {
        ReadOnlyFolder locked(folder.string());
        // Mode bits do not stop root, for one; in a folder that stayed writable the fallback would
        // not be exercised.
        ASSERT_TRUE(locked.effective()) << "the folder could not be made read-only";
        ProjectManager project;
        project.set_project_path(path);
        project.add_rejected_photo("/p/a.jpg");
        std::string error;
        ASSERT_TRUE(project.save_project(&error)) << error;
        EXPECT_TRUE(leftovers(folder, "project.json").empty());
    }
    ProjectManager reopened;
    ASSERT_TRUE(reopened.load_project(path));
    EXPECT_EQ(reopened.rejected_photos(), PhotoList{"/p/a.jpg"});
    // The content would look the same after an ordinary save; only this line shows that the
    // fallback was taken.
    EXPECT_TRUE(log_lines.contains("rewritten in place"));
}

TEST(SavingFiles, AFileWithNoWayToWriteFailsWithTheReasonAndKeepsTheOldContent) {
    TempDir dir("no_way");
    const fs::path folder = dir.path() / "locked";
    ReadOnlyFolder locked(folder.string());
    ASSERT_TRUE(locked.effective());
    ProjectManager project;
    // new.json does not exist, so there is no file to rewrite in place once the temporary file is
    // refused.
    project.set_project_path((folder / "new.json").string());
    std::string error;
    EXPECT_FALSE(project.save_project(&error));
    EXPECT_NE(error.find("cannot create a temporary file"), std::string::npos) << error;
    // A failed save must leave the changes marked as unsaved, or they could be lost without a
    // warning.
    EXPECT_TRUE(project.has_unsaved_changes());
}

// Saving adds read and write for the owner and leaves the other bits alone: 0400 becomes 0600,
// while 0640 stays as it is.
TEST(SavingFiles, RewrittenSettingsCanBeReadAndWrittenByTheirOwner) {
    TempDir dir("settings_mode");
    const std::string path = dir.file("config.json");
    struct Case {
        mode_t before;
        mode_t after;
    };
    for (const Case c : {Case{0000, 0600}, Case{0400, 0600}, Case{0644, 0644}, Case{0640, 0640}}) {
        // The trace shows the mode in decimal: 0640 appears as 416.
        SCOPED_TRACE(c.before);
        // Written before the mode is set. The save of the case before has left the file writable
        // for its owner, so this works even after 0000.
        write_bytes(path, "{}");
        ::chmod(path.c_str(), c.before);
        AppConfigManager settings(path);
        settings.set_theme("dark");
        ASSERT_TRUE(settings.save_config());
        struct stat written {};
        ASSERT_EQ(::stat(path.c_str(), &written), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(written.st_mode & 07777, c.after);
    }
}

// The descriptors are closed in a child process, so the test runner keeps its own streams. The
// child reports only through its exit status, since a failed expectation there would not reach the
// parent.
TEST(StandardStreams, ClosedDescriptorsAreReopenedOnDevNull) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(0);
        ::close(2);
        const int reopened = reopen_closed_standard_streams();
        // The next file opened must not take descriptor 2.
        const int next = ::open("/dev/null", O_RDONLY);
        struct stat err {};
        const bool err_is_null = ::fstat(2, &err) == 0 && S_ISCHR(err.st_mode);
        ::_exit(reopened == 2 && next > 2 && err_is_null ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to read, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
