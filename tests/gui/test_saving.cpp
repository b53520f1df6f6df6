// Decisions reach the disk without a save command, unsaved work survives a
// crash, and every failed save or open is shown: on a real main window with
// answered dialogs, real files and a scratch home folder.

#include <gtest/gtest.h>

#include <wx/msgdlg.h>

#include "project_commands_fixture.h"
#include "saving/continuous_saver.h"
#include "ui/dialog_service.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Each test drives one main window through the inherited fixture: it writes a project file, starts
// the window on it or with no project, changes the project and reads the result back from disk.
// Background writes finish only while events are pumped, so tests poll with pump_until, whereas
// saves that must be complete when a command returns are checked without pumping. Answers to
// dialogs are queued before the call that raises them, and what was shown is read from
// dialogs.messages and dialogs.titles. The recovery tests start two windows in the same scratch
// home, so the second finds what the first left there.
class SavingTest : public ProjectCommandsTest {
protected:
    // A crash: the window goes without its closing steps.
    void crash() {
        // Destroy() sends no close event, unlike Close(). wxWidgets deletes a top-level window
        // later, from the event loop, so events are pumped before the pointer is dropped and a new
        // window is started.
        window->Destroy();
        pump_for(100ms);
        window = nullptr;
    }
    // Derived from the settings file's folder, so it lies in the test's scratch home.
    fs::path recovery_file() const { return home.settings_file().parent_path() / "recovery.json"; }

    // Searches the text of every box shown so far, not just the latest; captions are not searched.
    bool box_shown(const std::string& piece) const {
        for (const auto& shown : dialogs.messages) {
            if (shown.message.find(piece) != std::string::npos) return true;
        }
        return false;
    }
};

}  // namespace

TEST_F(SavingTest, EveryKindOfChangeReachesTheBoundFileWithoutASaveCommand) {
    const std::string path = write_project("live.json");
    start(path);
    ProjectManager& project = window->project();
    // The entries run in order on one project and build on each other: "Later" is added, made
    // active, renamed to "Then" and finally deleted under that name. Moving an entry can break
    // those after it.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a rejection", [&] { project.add_rejected_photo("/photos/src/b.jpg"); }},
        {"a selection", [&] { project.add_selected_photo_2_album("Trip", "/photos/src/c.jpg"); }},
        {"a new album", [&] { project.add_album("Later"); }},
        {"the active album", [&] { project.set_active_album("Later"); }},
        {"the destination", [&] { AppEvents::project_set_destination({"/out"}); }},
        {"an analysis mark", [&] { project.add_to_list("review_required", "/photos/src/d.jpg"); }},
        {"a batch", [&] { project.add_selected_photos_2_album("Trip", {"/photos/src/a.jpg", "/photos/src/b.jpg"}); }},
        {"a renamed album", [&] { project.edit_album_name("Later", "Then"); }},
        {"a photo out of its album", [&] { project.remove_album_photo("Trip", "/photos/src/a.jpg"); }},
        {"a deleted album", [&] { project.remove_album("Then"); }},
        {"a decision taken back",
         [&] {
             // Both commands run before the comparison text is taken, so the file is held to the
             // state after the undo.
             AppEvents::reject_photo({"/photos/src/e.jpg"});
             AppEvents::edit_undo();
         }},
        {"photos forgotten", [&] { project.forget_photos({"/photos/src/c.jpg"}); }},
        {"the analysis reset", [&] { project.reset_analysis(); }},
        {"a key of another program", [&] { project.set("note", "kept as it is"); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        // The whole document is compared as text, not just the field that changed, so a change
        // that loses something else on its way to the file fails too.
        const std::string expected = dump_json_file_text(project_data_to_json(project.data()));
        EXPECT_TRUE(pump_until([&] {
            ProjectData written = on_disk(path).data();
            // Copying the live position into the data read back takes last_index out of the
            // comparison; a differing position on disk says nothing about the decisions.
            written.last_index = project.data().last_index;
            return dump_json_file_text(project_data_to_json(written)) == expected;
        }));
        // The writer's report follows the file.
        EXPECT_TRUE(pump_until([&] { return !project.has_unsaved_changes(); }));
    }
    EXPECT_TRUE(dialogs.titles.empty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SavingTest, UnboundWorkIsKeptForRecoveryAndOfferedAtTheNextStart) {
    start();
    window->project().add_rejected_photo("/photos/x.jpg");
    window->project().add_album("Keepers");
    // Waits for two albums, "Default" and "Keepers", rather than for the file to exist: a copy
    // written after the rejection alone would hold one album and lack the second change.
    ASSERT_TRUE(pump_until([&] { return on_disk(recovery_file().string()).album_names().size() == 2; }));
    crash();

    // Queued before start(), because the question comes up while the window is starting.
    dialogs.message_answers.push_back(wxYES);
    start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Restore Unsaved Work");
    // Checks only the first two digits of the year, as the rest depends on the clock.
    EXPECT_NE(dialogs.messages[0].message.find("last changed on 20"), std::string::npos);
    // Restored work stays without a file, which is why it still counts as unsaved below.
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->project().rejected_photos(), PhotoList{"/photos/x.jpg"});
    EXPECT_EQ(window->project().album_names(), (std::vector<std::string>{"Default", "Keepers"}));
    EXPECT_TRUE(window->project().has_unsaved_changes());

    // Saved into a file at last: the recovery copy has done its work.
    dialogs.file_answers.push_back((projects / "kept.json").string());
    AppEvents::file_save();
    EXPECT_FALSE(fs::exists(recovery_file()));
    EXPECT_EQ(on_disk((projects / "kept.json").string()).rejected_photos(), PhotoList{"/photos/x.jpg"});
}

TEST_F(SavingTest, DecliningTheRecoveryRemovesItAndOpensTheLastProject) {
    const std::string last = write_project("last.json");
    start(last);
    // The reset unbinds the project from last.json, so the rejection after it goes to the recovery
    // copy and not into that file.
    AppEvents::edit_reset();
    window->project().add_rejected_photo("/photos/after_reset.jpg");
    ASSERT_TRUE(pump_until([&] { return fs::exists(recovery_file()); }));
    crash();

    dialogs.message_answers.push_back(wxNO);
    start();
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(fs::exists(recovery_file()));
    EXPECT_EQ(window->project().project_path(), last);
    // Opened, not only named.
    EXPECT_EQ(window->project().album_names(), (std::vector<std::string>{"Trip", "Home"}));
}

TEST_F(SavingTest, OpeningAnotherProjectSavesTheBoundOneFirst) {
    const std::string first = write_project("first.json");
    const std::string second = write_project("second.json");
    start(first);
    window->project().add_rejected_photo("/photos/src/quick.jpg");
    AppEvents::file_open({second});  // at once, before the timer could fire
    EXPECT_EQ(window->project().project_path(), second);
    // Read with no pumping in between: the first project must be written before the open command
    // returns.
    EXPECT_EQ(on_disk(first).rejected_photos(), PhotoList{"/photos/src/quick.jpg"});
}

TEST_F(SavingTest, AnUnboundProjectWithChangesIsNotReplacedWithoutAnAnswer) {
    const std::string other = write_project("other.json");
    start();
    window->project().add_rejected_photo("/photos/mine.jpg");

    dialogs.message_answers = {wxCANCEL};  // Cancel
    AppEvents::file_open({other});
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->project().rejected_photos(), PhotoList{"/photos/mine.jpg"});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Unsaved Project");
    // The mask ignores other style bits, such as an icon, and equals the full set only if Yes, No
    // and Cancel are all offered.
    EXPECT_EQ(dialogs.messages[0].style & (wxYES_NO | wxCANCEL), wxYES_NO | wxCANCEL);

    dialogs.message_answers = {wxYES};  // Save As…, then the file
    dialogs.file_answers.push_back((projects / "mine.json").string());
    AppEvents::file_open({other});
    EXPECT_EQ(window->project().project_path(), other);
    EXPECT_EQ(on_disk((projects / "mine.json").string()).rejected_photos(), PhotoList{"/photos/mine.jpg"});

    // An unbound project without changes goes without a question.
    AppEvents::edit_reset();
    const auto asked = dialogs.messages.size();
    AppEvents::file_open({other});
    EXPECT_EQ(dialogs.messages.size(), asked);
}

TEST_F(SavingTest, AFailedSaveIsShownWithItsReason) {
    const std::string path = write_project("folder_later.json");
    start(path);
    // A folder under the project's own name makes each write to that path fail, whatever rights
    // the test runs with.
    fs::remove(path);
    fs::create_directories(path);  // a folder where the project file was
    AppEvents::file_save();
    ASSERT_TRUE(box_shown("could not be saved to " + path));
    EXPECT_EQ(dialogs.messages.back().caption, "Save Failed");
    // This is the system's own error text, so the actual cause has to travel from the writer to
    // the box.
    EXPECT_NE(dialogs.messages.back().message.find("Is a directory"), std::string::npos);
    EXPECT_TRUE(dialogs.messages.back().style & wxICON_ERROR);

    // The same failure is not told twice, also not by the background saves of
    // later changes.
    window->project().add_rejected_photo("/photos/src/1.jpg");
    // Long enough for a background save to run and fail; the count must still be one.
    pump_for(600ms);
    EXPECT_EQ(dialogs.messages.size(), 1u);

    // Once a write has succeeded, a new failure of a background save is shown,
    // once for a run of failures.
    fs::remove(path);
    window->project().add_rejected_photo("/photos/src/2.jpg");
    ASSERT_TRUE(pump_until([&] { return fs::is_regular_file(path); }));
    // The file appears before the writer's report is handled. Without this wait the next failure
    // could arrive before the success is noted and be taken for part of the earlier run.
    pump_for(300ms);
    fs::remove(path);
    fs::create_directories(path);
    window->project().add_rejected_photo("/photos/src/3.jpg");
    ASSERT_TRUE(pump_until([&] { return dialogs.messages.size() == 2; }));
    EXPECT_EQ(dialogs.messages.back().caption, "Save Failed");
    window->project().add_rejected_photo("/photos/src/4.jpg");
    pump_for(600ms);
    EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(SavingTest, AtCloseAFailedSaveKeepsTheWindowOpenAndOffersSaveAs) {
    const std::string path = write_project("doomed.json");
    start(path);
    window->project().add_rejected_photo("/photos/src/r1.jpg");
    window->project().add_rejected_photo("/photos/src/r2.jpg");
    // Settled before the file is swapped for a folder, so the saves of r1 and r2 do not run into
    // the folder ahead of the close.
    window->saver().settle();
    fs::remove(path);
    fs::create_directories(path);

    dialogs.message_answers = {wxCANCEL};
    // The weak reference turns null when the window is deleted, so it can be tested after Close()
    // where a plain pointer might dangle.
    wxWeakRef<MainWindow> alive(window);
    window->Close();
    pump_for(200ms);
    ASSERT_TRUE(alive) << "the window closed although the decisions were not saved";
    EXPECT_EQ(dialogs.messages.back().caption, "Save Failed");

    const std::string rescue = (projects / "rescue.json").string();
    // Yes in the failure box leads to the save dialog, which takes the rescue path; the close can
    // then go through.
    dialogs.message_answers = {wxYES};
    dialogs.file_answers.push_back(rescue);
    close_window();
    EXPECT_EQ(on_disk(rescue).rejected_photos(), (PhotoList{"/photos/src/r1.jpg", "/photos/src/r2.jpg"}));
}

TEST_F(SavingTest, ANoToReplaceAtCloseGoesBackToTheSaveDialog) {
    const std::string taken = write_project("taken.json");
    const std::string before = read_bytes(taken);
    start();
    window->project().add_rejected_photo("/photos/keep.jpg");
    // The names carry no extension: "taken" becomes taken.json, which exists and raises the
    // replace question, and after the No the second dialog's "fresh" becomes fresh.json.
    dialogs.file_answers = {(projects / "taken").string(), (projects / "fresh").string()};
    dialogs.message_answers = {wxNO};
    close_window();
    EXPECT_EQ(dialogs.titles, (std::vector<std::string>{"Save Project As", "Save Project As"}));
    EXPECT_EQ(read_bytes(taken), before);
    EXPECT_EQ(on_disk((projects / "fresh.json").string()).rejected_photos(), PhotoList{"/photos/keep.jpg"});
}

TEST_F(SavingTest, AProjectThatFailsToOpenIsReportedAndAVanishedRecentOneLeavesTheList) {
    const std::string good = write_project("good.json");
    const std::string broken = (projects / "broken.json").string();
    write_bytes(broken, "{\"albums\": [");
    start(good);
    // Put on the recent list by hand, so that there is an entry to lose once the file is gone.
    window->settings().add_recent_project(broken);

    AppEvents::file_open({broken});
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Cannot Open Project");
    EXPECT_NE(dialogs.messages[0].message.find("The project " + broken + " could not be opened."), std::string::npos);
    EXPECT_NE(dialogs.messages[0].message.find("parse error"), std::string::npos) << dialogs.messages[0].message;
    // A failed open leaves the project that was open in place.
    EXPECT_EQ(window->project().project_path(), good);

    fs::remove(broken);
    AppEvents::file_open({broken});
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_NE(dialogs.messages[1].message.find("no longer exists"), std::string::npos);
    EXPECT_EQ(window->settings().recent_projects(), std::vector<std::string>{good});
    EXPECT_EQ(window->project().project_path(), good);
}
