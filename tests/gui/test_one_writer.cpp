// One writer per project file, on a real main window with answered dialogs: a
// project that another process has open opens read-only and nothing of this
// window reaches its file; a lock left by a killed process is taken over; the
// lock follows the project from file to file; a file changed by someone else is
// kept, and this window's version goes beside it.

#include <gtest/gtest.h>
#include <wx/msgdlg.h>

#include "../unit/lock_holder.h"
#include "project_commands_fixture.h"
#include "saving/analysis_findings.h"
#include "saving/continuous_saver.h"
#include "utils/lock_file.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class OneWriterTest : public ProjectCommandsTest {
protected:
    // Whether this process holds the lock of `path` (a probe that finds it free
    // takes it and lets go at once).
    static bool held_here(const std::string& path) {
        const LockFile probe = LockFile::take(path);
        return probe.state() == LockFile::State::held_elsewhere && probe.owner().pid == ::getpid();
    }
    static bool lock_free(const std::string& path) { return !fs::exists(LockFile::path_for(path)); }

    std::vector<std::string> captions() const {
        std::vector<std::string> found;
        for (const auto& shown : dialogs.messages) found.push_back(shown.caption);
        return found;
    }
    void reject(const std::vector<std::string>& photos) {
        for (const auto& photo : photos) AppEvents::reject_photo({photo});
    }
};

}  // namespace

TEST_F(OneWriterTest, AProjectOpenElsewhereOpensReadOnlyAndNothingReachesItsFile) {
    const std::string path = write_project("shared.json");
    const std::string before = read_bytes(path);
    LockHolder other(path);
    ASSERT_TRUE(other.holds());

    dialogs.message_answers = {wxYES};  // Open Read-Only
    start(path);
    ASSERT_EQ(captions(), std::vector<std::string>{"Project Open Elsewhere"});
    const std::string& question = dialogs.messages[0].message;
    EXPECT_NE(question.find("The project " + path + " is already open in another Orvanta window (process " +
                            std::to_string(other.pid()) + " on " + this_program().host + ", since "),
              std::string::npos)
        << question;
    EXPECT_EQ(window->project().project_path(), path);
    EXPECT_EQ(window->project().album_names(), (std::vector<std::string>{"Trip", "Home"}));
    EXPECT_EQ(window->GetTitle(), "Orvanta - shared.json (read-only)");

    // Decisions are made here, and the user is told once that they stay here.
    reject({"/photos/src/r1.jpg", "/photos/src/r2.jpg", "/photos/src/r3.jpg"});
    ASSERT_TRUE(pump_until([&] { return dialogs.messages.size() == 2; }));
    EXPECT_EQ(dialogs.messages[1].caption, "Read-Only Project");
    EXPECT_NE(dialogs.messages[1].message.find("What you change here is not saved to " + path),
              std::string::npos);
    window->project().add_rejected_photo("/photos/src/r4.jpg");
    // Findings made here stay here too: the findings file beside the project is the other program's.
    PhotoFindings found;
    found.sharpness = 42;
    window->analysis_findings().put({{"/photos/src/r1.jpg", found}});
    pump_for(600ms);
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(window->project().rejected_photos().size(), 4u);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_FALSE(window->analysis_findings().file().empty());
    EXPECT_FALSE(fs::exists(window->analysis_findings().file()));

    // Save asks for a new name, as for a project with no file; cancelled here.
    AppEvents::file_save();
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Save Project As"});
    EXPECT_EQ(read_bytes(path), before);

    // Closing asks what to do with the changes: closed without saving them.
    dialogs.message_answers = {wxNO};
    close_window();
    ASSERT_EQ(dialogs.messages.size(), 3u);
    EXPECT_EQ(dialogs.messages[2].caption, "Read-Only Project");
    EXPECT_NE(dialogs.messages[2].message.find(
                  "It is open read-only here, because another Orvanta window has it open"),
              std::string::npos);
    EXPECT_EQ(read_bytes(path), before);
    // The other program's lock is left as it was.
    EXPECT_NE(read_bytes(LockFile::path_for(path)).find(std::to_string(other.pid())), std::string::npos);
}

TEST_F(OneWriterTest, CancelLeavesTheProjectUnopenedAndAnUntouchedReadOnlyProjectClosesQuietly) {
    const std::string path = write_project("shared.json");
    const std::string before = read_bytes(path);
    LockHolder other(path);
    dialogs.message_answers = {wxNO};  // Cancel
    start(path);
    EXPECT_EQ(captions(), std::vector<std::string>{"Project Open Elsewhere"});
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->project().album_names(), std::vector<std::string>{"Default"});
    EXPECT_EQ(window->GetTitle(), "Orvanta");

    // Opened read-only after all, looked at, closed: nothing asked, nothing written.
    dialogs.message_answers = {wxYES};
    AppEvents::file_open({path});
    ASSERT_EQ(window->project().project_path(), path);
    close_window();
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_TRUE(dialogs.titles.empty());
    EXPECT_EQ(read_bytes(path), before);
}

TEST_F(OneWriterTest, SaveAsKeepsAReadOnlyWindowsChangesInAFileOfItsOwn) {
    const std::string path = write_project("shared.json");
    const std::string before = read_bytes(path);
    LockHolder other(path);
    dialogs.message_answers = {wxYES};
    start(path);
    reject({"/photos/src/r1.jpg", "/photos/src/r2.jpg"});
    const std::string mine = (projects / "mine.json").string();
    dialogs.file_answers = {mine};
    AppEvents::file_save_as();
    EXPECT_EQ(on_disk(mine).rejected_photos(), (PhotoList{"/photos/src/r1.jpg", "/photos/src/r2.jpg"}));
    EXPECT_EQ(window->project().project_path(), mine);
    EXPECT_EQ(window->GetTitle(), "Orvanta");
    EXPECT_TRUE(held_here(mine));
    // From now on the decisions go to the new file.
    window->project().add_rejected_photo("/photos/src/r3.jpg");
    EXPECT_TRUE(pump_until([&] { return on_disk(mine).rejected_photos().size() == 3; }));
    EXPECT_EQ(read_bytes(path), before);
}

TEST_F(OneWriterTest, ALockLeftByAKilledProgramIsTakenOverSilently) {
    const std::string path = write_project("crashed.json");
    LockHolder crashed(path);
    ASSERT_TRUE(crashed.holds());
    crashed.kill();
    ASSERT_TRUE(fs::exists(LockFile::path_for(path)));
    start(path);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(window->GetTitle(), "Orvanta");
    EXPECT_TRUE(held_here(path));
    window->project().add_rejected_photo("/photos/src/b.jpg");
    EXPECT_TRUE(
        pump_until([&] { return on_disk(path).rejected_photos() == PhotoList{"/photos/src/b.jpg"}; }));
}

TEST_F(OneWriterTest, TheLockFollowsTheProjectFromFileToFile) {
    const std::string first = write_project("first.json");
    const std::string second = write_project("second.json");
    start(first);
    EXPECT_TRUE(held_here(first));

    AppEvents::file_open({second});
    EXPECT_TRUE(lock_free(first));
    EXPECT_TRUE(held_here(second));

    const std::string third = (projects / "third.json").string();
    dialogs.file_answers = {third};
    AppEvents::file_save_as();
    EXPECT_TRUE(lock_free(second));
    EXPECT_TRUE(held_here(third));

    AppEvents::edit_reset();
    EXPECT_TRUE(lock_free(third));

    AppEvents::file_open({third});
    EXPECT_TRUE(held_here(third));
    close_window();
    EXPECT_TRUE(lock_free(third));
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OneWriterTest, AFileOpenElsewhereIsNoPlaceToSaveTo) {
    const std::string mine = write_project("mine.json");
    const std::string theirs = write_project("theirs.json");
    const std::string before = read_bytes(theirs);
    LockHolder other(theirs);
    start(mine);
    dialogs.file_answers = {theirs};
    AppEvents::file_save_as();
    ASSERT_EQ(captions(), std::vector<std::string>{"Save Failed"});
    EXPECT_NE(dialogs.messages[0].message.find("Another Orvanta window has it open (process " +
                                               std::to_string(other.pid())),
              std::string::npos);
    EXPECT_EQ(window->project().project_path(), mine);
    EXPECT_TRUE(held_here(mine));
    EXPECT_EQ(read_bytes(theirs), before);
}

TEST_F(OneWriterTest, AFileChangedElsewhereIsKeptAndThisWindowsVersionGoesBesideIt) {
    // Found by a background write, and by the save at close.
    for (const bool at_close : {false, true}) {
        SCOPED_TRACE(at_close ? "at close" : "in the background");
        dialogs = FakeDialogs{};
        const std::string path = write_project(at_close ? "closing.json" : "working.json");
        start(path);
        window->project().add_rejected_photo("/photos/src/ours.jpg");
        ASSERT_TRUE(pump_until([&] { return !window->project().has_unsaved_changes(); }));

        // Another program, one that takes no lock, writes its own decisions.
        ProjectManager other;
        ASSERT_TRUE(other.load_project(path));
        other.add_album("Theirs");
        ASSERT_TRUE(other.save_project());
        const std::string theirs = read_bytes(path);

        window->project().add_selected_photo_2_album("Trip", "/photos/src/later.jpg");
        if (at_close) {
            close_window();
        } else {
            ASSERT_TRUE(pump_until([&] { return dialogs.messages.size() == 1; }));
        }
        ASSERT_EQ(captions(), std::vector<std::string>{"Project Changed Elsewhere"});
        EXPECT_EQ(read_bytes(path), theirs);
        const fs::path folder = fs::path(path).parent_path();
        std::string copy;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(fs::path(path).stem().string() + " (conflict ", 0) == 0)
                copy = entry.path().string();
        }
        ASSERT_FALSE(copy.empty());
        EXPECT_NE(dialogs.messages[0].message.find("your version was saved as " + copy), std::string::npos);
        const ProjectManager ours = on_disk(copy);
        EXPECT_EQ(ours.rejected_photos(), PhotoList{"/photos/src/ours.jpg"});
        EXPECT_EQ(ours.get_album_photos("Trip"), (PhotoList{"/photos/src/a.jpg", "/photos/src/later.jpg"}));
        EXPECT_EQ(ours.album_names(), (std::vector<std::string>{"Trip", "Home"}));
        if (at_close) continue;
        // The window goes on in the copy, which it now holds.
        EXPECT_EQ(window->project().project_path(), copy);
        EXPECT_TRUE(held_here(copy));
        EXPECT_TRUE(lock_free(path));
        window->project().add_rejected_photo("/photos/src/next.jpg");
        EXPECT_TRUE(pump_until([&] { return on_disk(copy).rejected_photos().size() == 2; }));
        EXPECT_EQ(read_bytes(path), theirs);
        close_window();
        EXPECT_EQ(dialogs.messages.size(), 1u);
    }
}

TEST_F(OneWriterTest, ARecoveryCopyKeptByAnotherRunningProgramIsLeftAlone) {
    const fs::path recovery = home.settings_file().parent_path() / "recovery.json";
    ProjectData kept;
    kept.rejected = {"/photos/src/unsaved.jpg"};
    write_bytes(recovery, dump_json_file_text(project_data_to_json(kept)));
    const std::string before = read_bytes(recovery);
    LockHolder other(recovery.string());
    ASSERT_TRUE(other.holds());

    // Neither offered nor written nor removed while its program runs.
    start();
    EXPECT_TRUE(dialogs.messages.empty());
    window->project().add_rejected_photo("/photos/src/mine.jpg");
    pump_for(600ms);
    EXPECT_EQ(read_bytes(recovery), before);
    const std::string project = write_project("bound.json");
    dialogs.message_answers = {wxNO};  // the unbound work here: discarded
    AppEvents::file_open({project});
    ASSERT_EQ(window->project().project_path(), project);
    window->project().add_rejected_photo("/photos/src/saved.jpg");
    ASSERT_TRUE(pump_until([&] { return !window->project().has_unsaved_changes(); }));
    close_window();
    EXPECT_EQ(read_bytes(recovery), before);

    // Its program crashed: the next start offers the copy.
    other.kill();
    dialogs = FakeDialogs{};
    dialogs.message_answers = {wxYES};
    start();
    ASSERT_EQ(captions(), std::vector<std::string>{"Restore Unsaved Work"});
    EXPECT_EQ(window->project().rejected_photos(), PhotoList{"/photos/src/unsaved.jpg"});
}
