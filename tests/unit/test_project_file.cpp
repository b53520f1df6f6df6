// The project file: exact bytes on save, strict loading, and saves that cannot
// leave a damaged file behind.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "events.h"
#include "model/project_manager.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

const fs::path FIXTURES = fs::path(ORVANTA_FIXTURES) / "project";

// Gives a test its own folder, project and refresh counter. The event bus is shared by the whole
// process, so it is cleared on both sides of a test: handlers from an earlier test can't be
// called, and this fixture's handler, which captures `this`, is gone before the fixture is
// destroyed.
class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the subscription below, since clearing afterwards would drop the
        // handler and leave `refreshes` at 0 whatever happens.
        EventBus::instance().clear();
        subs += AppEventSubscriptions::ui_refresh([this](const NoPayload&) { ++refreshes; });
    }
    void TearDown() override { EventBus::instance().clear(); }

    // A project bound to `dir/previous.json` with one selected and one rejected photo.
    void open_previous_project() {
        // One photo is selected and one rejected, so a load that replaced only part of the
        // document would still show up in expect_previous_project_kept().
        write_bytes(dir.file("previous.json"),
                    R"({"source_directory": "/prev", "albums": {"Keep": ["/prev/a.jpg"]}, "rejected": ["/prev/b.jpg"]})");
        // A failed ASSERT returns from this helper only; the calling test runs on and then fails
        // in its later checks.
        ASSERT_TRUE(project.load_project(dir.file("previous.json")));
        // The successful load above has published a refresh. Counting restarts here so that the
        // later check for 0 sees only what the failing loads publish.
        refreshes = 0;
    }
    // Needs open_previous_project() first. It compares the path as well as the contents, because a
    // load that failed after rebinding would send the next save to the wrong file.
    void expect_previous_project_kept() {
        EXPECT_EQ(project.project_path(), dir.file("previous.json"));
        EXPECT_EQ(project.source_directory(), "/prev");
        EXPECT_EQ(project.album_names(), std::vector<std::string>{"Keep"});
        EXPECT_TRUE(project.is_selected("/prev/a.jpg"));
        EXPECT_EQ(project.rejected_photos(), PhotoList{"/prev/b.jpg"});
        // A failed load must not tell the interface to refresh, as nothing has changed.
        EXPECT_EQ(refreshes, 0);
    }

    TempDir dir{"project_file"};
    ProjectManager project;
    EventSubscriptions subs;
    // Counts refresh events from whichever ProjectManager publishes them, not just from `project`,
    // because the subscription is on the shared bus.
    int refreshes = 0;
};

}  // namespace

TEST_F(ProjectFileTest, SavesNonAsciiPathsUnknownKeysAndEmptyListsToTheExactBytes) {
    ASSERT_TRUE(project.load_project((FIXTURES / "mixed_input.json").string()));
    EXPECT_EQ(project.get_album_photos("Reise nach Köln"),
              (PhotoList{"/photos/Köln/dom.jpg", "/photos/\U0001F600/smile.png"}));
    // Loading bound the project to the fixture file. Without this rebinding the save would
    // overwrite the test's own input.
    project.set_project_path(dir.file("saved.json"));
    ASSERT_TRUE(project.save_project());
    // The comparison is on bytes, not on parsed JSON, so key order, spacing and the way non-ASCII
    // text is written all count.
    const std::string expected = read_bytes(FIXTURES / "mixed_expected.json");
    EXPECT_EQ(read_bytes(dir.file("saved.json")), expected);

    // What was written reads back as the same document and writes the same bytes.
    ProjectManager again;
    // A fresh manager is used so that nothing remembered from the first load can hide a loss in
    // the written file.
    ASSERT_TRUE(again.load_project(dir.file("saved.json")));
    EXPECT_EQ(again.rejected_photos(), PhotoList{"/photos/ಕನ್ನಡ/a.jpg"});
    EXPECT_EQ(again.destination_directory(), "/out/é");
    again.set_project_path(dir.file("again.json"));
    ASSERT_TRUE(again.save_project());
    EXPECT_EQ(read_bytes(dir.file("again.json")), expected);
}

TEST_F(ProjectFileTest, ANewProjectSavedAtOnceHoldsTheEightKeysWithTheirDefaults) {
    // new_project() sets the source directory but no file path, so the save that follows has
    // nowhere to write and must return false.
    project.new_project("/photos/été");
    EXPECT_EQ(project.project_path(), "");
    EXPECT_FALSE(project.save_project());  // unbound: nothing written
    EXPECT_TRUE(fs::is_empty(dir.path()));
    project.set_project_path(dir.file("new.json"));
    LogCapture log_lines;
    ASSERT_TRUE(project.save_project());
    EXPECT_EQ(read_bytes(dir.file("new.json")), read_bytes(FIXTURES / "new_project_expected.json"));
    EXPECT_TRUE(log_lines.contains("info Saving project to " + dir.file("new.json") + " with albums: Default"));
    EXPECT_TRUE(log_lines.contains("info Project saved successfully."));
    // Comparing the dumped text fixes the key order too, which a comparison of parsed objects
    // might not show. This is also the order in which a saved project lists its known keys.
    EXPECT_EQ(ProjectManager::get_default_data().dump(),
              R"({"source_directory":"","destination_directory":"","last_index":-1,"rejected":[],)"
              R"("review_required":[],"analyzed_photos":[],"albums":{"Default":[]},"active_album":"Default"})");
}

// A key in the file replaces the default value as a whole: loading {"Trip": [...]} as albums
// leaves no "Default" album beside it. An empty or null active album is repaired to the first
// album in file order, so "B" is taken although "A" sorts before it.
TEST_F(ProjectFileTest, LoadMergesOverTheDefaultsAndCleansRepeats) {
    struct Case {
        const char* name;
        const char* json;
        // Receives the loaded project as const, so a check can look at the result but not alter
        // it.
        std::function<void(const ProjectManager&)> check;
    };
    const std::vector<Case> cases = {
        {"only albums", R"({"albums": {"Trip": ["/t/1.jpg"]}})",
         [](const ProjectManager& p) {
             EXPECT_EQ(p.album_names(), std::vector<std::string>{"Trip"});
             // The default name survives the merge even though the file's albums replaced the
             // album of that name, so the active album may name one that does not exist.
             EXPECT_EQ(p.active_album(), "Default");  // absent, not empty: no repair
             EXPECT_EQ(p.source_directory(), "");
             EXPECT_EQ(p.get("last_index"), -1);
             EXPECT_TRUE(p.rejected_photos().empty());
         }},
        {"empty active album", R"({"albums": {"B": [], "A": []}, "active_album": ""})",
         [](const ProjectManager& p) { EXPECT_EQ(p.active_album(), "B"); }},
        {"null active album", R"({"albums": {"B": [], "A": []}, "active_album": null})",
         [](const ProjectManager& p) { EXPECT_EQ(p.active_album(), "B"); }},
        {"empty active album and no albums", R"({"albums": {}, "active_album": ""})",
         [](const ProjectManager& p) {
             EXPECT_TRUE(p.albums().empty());
             // With no album to fall back on, the repair has nothing to choose and the name stays
             // empty.
             EXPECT_EQ(p.active_album(), "");
         }},
        {"repeated entries", R"({"rejected": ["x", "y", "x", "x"], "albums": {"A": ["p", "q", "p"]},
                                 "analyzed_photos": ["z", "z"], "review_required": ["r", "r"]})",
         [](const ProjectManager& p) {
             // The first occurrence keeps its place: x, y, x, x becomes x, y.
             EXPECT_EQ(p.rejected_photos(), (PhotoList{"x", "y"}));
             EXPECT_EQ(p.get_album_photos("A"), (PhotoList{"p", "q"}));
             EXPECT_EQ(p.analyzed_photos(), PhotoList{"z"});
             EXPECT_EQ(p.review_required_photos(), PhotoList{"r"});
         }},
        {"selected and rejected at once", R"({"albums": {"A": ["p"], "B": ["p"]}, "rejected": ["p"]})",
         [](const ProjectManager& p) {
             // Loading removes repeats within a list but does not settle conflicts between lists:
             // "p" stays in both albums and in the rejected list, although the selecting and
             // rejecting operations would have moved it.
             EXPECT_EQ(p.get_album_photos("B"), PhotoList{"p"});
             EXPECT_EQ(p.rejected_photos(), PhotoList{"p"});
             EXPECT_TRUE(p.is_selected("p"));
             // "p" is left out because it is selected and rejected, and "q" remains because no
             // list mentions it.
             EXPECT_TRUE(p.get_pending_photos({"p", "q"}) == PhotoList{"q"});
         }},
        {"albums keep file order", R"({"albums": {"zeta": [], "Alpha": [], "mid": []}, "active_album": "mid"})",
         [](const ProjectManager& p) {
             EXPECT_EQ(p.album_names(), (std::vector<std::string>{"zeta", "Alpha", "mid"}));
             EXPECT_EQ(p.active_album(), "mid");
         }},
        {"dangling active album kept", R"({"active_album": "Gone"})",
         [](const ProjectManager& p) { EXPECT_EQ(p.active_album(), "Gone"); }},
        {"escapes read back", R"({"source_directory": "/f\u00f6\u00f6/\ud83d\ude00", "last_index": 12})",
         [](const ProjectManager& p) {
             EXPECT_EQ(p.source_directory(), "/föö/\U0001F600");
             EXPECT_EQ(p.get("last_index"), 12);
         }},
        {"unknown keys kept", R"({"b_extra": 1, "albums": {}, "a_extra": {"k": [true]}})",
         [](const ProjectManager& p) {
             EXPECT_EQ(p.get("b_extra"), 1);
             EXPECT_EQ(p.get("a_extra"), OrderedJson::parse(R"({"k": [true]})"));
             // The fallback is returned because the key is absent; a key that is present but empty
             // gives its own value.
             EXPECT_EQ(p.get("missing", "fallback"), "fallback");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file is rewritten for each case, so the content differs between loads while the
        // path does not.
        const std::string path = dir.file("case.json");
        write_bytes(path, c.json);
        ProjectManager loaded;
        // Binding to another path beforehand shows that a successful load replaces the binding
        // instead of filling it only when empty.
        loaded.set_project_path("/somewhere/else.json");
        // The fixture's handler also counts the loads of these local managers, so the count
        // restarts for each case and must then be exactly 1.
        refreshes = 0;
        LogCapture log_lines;
        ASSERT_TRUE(loaded.load_project(path));
        EXPECT_EQ(loaded.project_path(), path);
        EXPECT_EQ(refreshes, 1);
        EXPECT_TRUE(log_lines.contains("info Project loaded from " + path));
        EXPECT_TRUE(log_lines.contains("info Loaded albums: "));
        c.check(loaded);
    }
}

// The known key "active_album" stands between the two unknown ones in the input, so a save that
// merely echoed the file's order would fail. The eight default keys come first, then b_extra and
// a_extra, unsorted.
TEST_F(ProjectFileTest, UnknownKeysAreWrittenAfterTheKnownOnesInFileOrder) {
    write_bytes(dir.file("p.json"), R"({"b_extra": 1, "active_album": "Default", "a_extra": null})");
    ASSERT_TRUE(project.load_project(dir.file("p.json")));
    ASSERT_TRUE(project.save_project());
    // The keys are read through the ordered JSON type, since a sorting one would put a_extra
    // before b_extra and hide the order in the file.
    const OrderedJson saved = OrderedJson::parse(read_bytes(dir.file("p.json")));
    std::vector<std::string> keys;
    for (const auto& [key, value] : saved.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"source_directory", "destination_directory", "last_index", "rejected",
                                              "review_required", "analyzed_photos", "albums", "active_album",
                                              "b_extra", "a_extra"}));
}

// A load must check the whole file before it touches the document. The cases cover text that is
// not JSON, a wrong top level, wrong types under known keys, integers out of range and invalid
// UTF-8.
TEST_F(ProjectFileTest, WrongFilesFailToLoadAndKeepThePreviousProject) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"byte-order mark", "\xEF\xBB\xBF{\"albums\": {}}"},
        {"not JSON", "{\"albums\": "},
        {"empty file", ""},
        {"top level array", "[]"},
        {"top level string", "\"project\""},
        {"top level null", "null"},
        {"albums an array", R"({"albums": ["A"]})"},
        {"album not a list", R"({"albums": {"A": "x.jpg"}})"},
        {"album with a number", R"({"albums": {"A": ["x.jpg", 7]}})"},
        {"rejected a string", R"({"rejected": "x.jpg"})"},
        {"review_required null", R"({"review_required": null})"},
        {"analyzed_photos with an object", R"({"analyzed_photos": [{}]})"},
        {"active_album a number", R"({"active_album": 5})"},
        {"active_album a list", R"({"active_album": ["A"]})"},
        {"source_directory null", R"({"source_directory": null})"},
        {"destination_directory a number", R"({"destination_directory": 1})"},
        {"last_index a string", R"({"last_index": "3"})"},
        {"last_index a fraction", R"({"last_index": 2.5})"},
        {"last_index true", R"({"last_index": true})"},
        {"last_index too large", R"({"last_index": 18446744073709551615})"},
        {"invalid UTF-8 in a string", "{\"source_directory\": \"/ph\xC3\x28otos\"}"},
        {"overlong UTF-8", "{\"source_directory\": \"/\xC0\xAF\"}"},
        {"lone surrogate escape", R"({"source_directory": "/\ud800"})"},
        {"Latin-1 text", "{\"source_directory\": \"/K\xF6ln\"}"},
        {"an unknown key nested 200000 levels deep",
         "{\"deep\": " + std::string(200000, '[') + std::string(200000, ']') + "}"},
    };
    // Opened once for the whole loop, so damage done by one failing load would also show in the
    // cases after it.
    open_previous_project();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("bad.json");
        write_bytes(path, c.bytes);
        // A new capture per case keeps an error line of an earlier case from satisfying this one,
        // as the path is the same each time.
        LogCapture log_lines;
        EXPECT_FALSE(project.load_project(path));
        EXPECT_TRUE(log_lines.contains("error Failed to load project from " + path + ": ")) << log_lines.text();
        expect_previous_project_kept();
    }
}

TEST_F(ProjectFileTest, UnreadableFilesFailToLoadAndKeepThePreviousProject) {
    open_previous_project();
    // The second path is the test folder itself: it exists, but it can't be read as a file, which
    // is a different failure from a missing one.
    for (const std::string& path : {dir.file("missing.json"), dir.path().string()}) {
        SCOPED_TRACE(path);
        LogCapture log_lines;
        EXPECT_FALSE(project.load_project(path));
        EXPECT_TRUE(log_lines.contains("error Failed to load project from " + path + ": "));
        expect_previous_project_kept();
    }
}

TEST_F(ProjectFileTest, ASaveThatCannotCreateItsFileLogsAndKeepsTheDocument) {
    open_previous_project();
    // The parent folder does not exist. The save must fail without creating it, as the last check
    // of this test confirms.
    project.set_project_path(dir.file("no_such_folder/p.json"));
    LogCapture log_lines;
    EXPECT_FALSE(project.save_project());
    EXPECT_TRUE(log_lines.contains("error Failed to save project to " + dir.file("no_such_folder/p.json") + ": "));
    // Only the write failed; the selection in memory is still there for a save to another path.
    EXPECT_TRUE(project.is_selected("/prev/a.jpg"));
    EXPECT_FALSE(fs::exists(dir.file("no_such_folder")));
}

namespace {

// A document big enough that writing it takes many write calls.
void fill_with_photos(ProjectManager& project, const std::string& tag, int count) {
    PhotoList photos;
    for (int i = 0; i < count; ++i) photos.push_back("/photos/" + tag + "/folder_" + std::to_string(i) + "/IMG.jpg");
    // "Default" is an album that a fresh manager already has; selecting into a missing album would
    // change nothing and leave the document small.
    project.add_selected_photos_2_album("Default", photos);
}

}  // namespace

TEST_F(ProjectFileTest, AWriteThatFailsHalfwayLeavesTheOldFileIntact) {
    const std::string path = dir.file("p.json");
    ProjectManager old_project;
    fill_with_photos(old_project, "old", 50);
    old_project.set_project_path(path);
    ASSERT_TRUE(old_project.save_project());
    const std::string before = read_bytes(path);

    // The child may write only 4 KiB per file: the save of a larger document runs
    // into the limit in the middle of the text, like a disk that fills up.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit code, 0 when the save failed as wanted and 1 when it
    // claimed success. It leaves with _exit so that it neither runs the rest of the test program
    // nor destroys its copy of the fixture, whose folder the parent still uses.
    if (child == 0) {
        log().set_level(spdlog::level::off);
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write past
        // the limit fails with an error instead, and save_project() can return false.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is set after the fork, so it binds the child alone and the parent can go on
        // writing files of full size.
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ProjectManager bigger;
        // A path here has at least 28 characters, so 2000 of them need more than 56000 bytes, far
        // beyond the 4096 allowed.
        fill_with_photos(bigger, "new", 2000);
        bigger.set_project_path(path);
        ::_exit(bigger.save_project() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Separates a save that returned from a child ended by a signal, whose exit status would mean
    // nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    // The old bytes must survive, so the new text can't have been written over the project file
    // itself.
    EXPECT_EQ(read_bytes(path), before);
    // A save that fails but keeps running must also clear away its partial file, unlike the killed
    // one in the next test.
    EXPECT_TRUE(leftovers(dir.path(), "p.json").empty());
}

// SIGKILL can't be caught, so the writer gets no chance to clean up. Whatever the moment, the
// project's name must refer to one complete version.
TEST_F(ProjectFileTest, AKilledSaveLeavesEitherTheOldOrTheNewFileWhole) {
    const std::string path = dir.file("p.json");
    // The two documents differ in tag and length, so a mixture or a truncated file would equal
    // neither of the recorded byte strings.
    ProjectManager first, second;
    fill_with_photos(first, "first", 3000);
    fill_with_photos(second, "second", 6000);
    for (auto* p : {&first, &second}) p->set_project_path(path);
    // Both versions are saved once before the rounds, to record their bytes and to make sure a
    // whole file exists even if a child is killed before its first save.
    ASSERT_TRUE(second.save_project());
    const std::string second_bytes = read_bytes(path);
    ASSERT_TRUE(first.save_project());
    const std::string first_bytes = read_bytes(path);

    for (int round = 0; round < 8; ++round) {
        // Alternating the two documents lets the kill land while either one replaces the other.
        const pid_t child = fork_repeating([&] {
            second.save_project();
            first.save_project();
        });
        ASSERT_GE(child, 0);
        // The delay grows from 5 ms to 5 + 7 * 7 = 54 ms over the eight rounds, so the kills fall
        // at different points of the saves.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Read after waitpid has collected the child, so no writer can still be changing the file.
        const std::string now = read_bytes(path);
        EXPECT_TRUE(now == first_bytes || now == second_bytes) << "round " << round << ": " << now.size() << " bytes";
        // A killed writer may leave its temporary file; it never takes the project's name.
        for (const auto& extra : leftovers(dir.path(), "p.json")) fs::remove(extra);
    }
}
