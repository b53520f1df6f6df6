// The main window's project commands, start and close, on a real window with
// answered dialogs and a scratch home folder.

#include <gtest/gtest.h>

#include "config/languages.h"
#include "project_commands_fixture.h"
#include "utils/theme.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

// No file answer is queued, so the dialog that closing brings up counts as cancelled. The close
// still goes through and writes the settings, but no project file.
TEST_F(ProjectCommandsTest, FirstStartThenCloseWithSaveAsCancelledWritesTheDefaultSettings) {
    start();
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->GetTitle(), "Orvanta");
    // Without this check, a settings file written at start could pass for the one that closing
    // must write.
    ASSERT_FALSE(fs::exists(home.settings_file()));
    close_window();
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Save Project As"});
    EXPECT_TRUE(fs::is_empty(projects));
    // The byte layout of the settings file is the settings' own unit tests' business.
    EXPECT_EQ(read_bytes(home.settings_file()), dump_json_file_text(AppConfigManager::get_default_data()));
}

TEST_F(ProjectCommandsTest, TheLastProjectReopensAtStartAndIsSavedOnClose) {
    const std::string path = write_project("last.json");
    start(path);
    ASSERT_EQ(window->project().project_path(), path);
    EXPECT_EQ(window->project().album_names(), (std::vector<std::string>{"Trip", "Home"}));
    EXPECT_EQ(window->project().active_album(), "Home");
    EXPECT_EQ(sources_published, std::vector<std::string>{"/photos/src"});
    EXPECT_EQ(paths_changed, 1);
    EXPECT_EQ(window->settings().recent_projects(), std::vector<std::string>{path});

    // Changes the project in memory only. The project is bound to a file, so closing saves it
    // there without a dialog.
    window->project().add_rejected_photo("/photos/src/b.jpg");
    close_window();
    EXPECT_TRUE(dialogs.titles.empty());
    // Fresh managers read the files back, so the checks see what reached the disk and not the
    // window's own state.
    ProjectManager saved;
    ASSERT_TRUE(saved.load_project(path));
    EXPECT_EQ(saved.rejected_photos(), PhotoList{"/photos/src/b.jpg"});
    const AppConfigManager settings(home.settings_file().string());
    EXPECT_EQ(settings.last_project_path(), path);
}

TEST_F(ProjectCommandsTest, ALastProjectThatFailsToLoadLeavesAnUnboundProjectThatCloseDoesNotWrite) {
    const std::string path = (projects / "broken.json").string();
    // JSON cut off in the middle, so that the load fails while parsing.
    write_bytes(path, "{\"albums\": [");
    start(path);
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->project().album_names(), std::vector<std::string>{"Default"});
    EXPECT_TRUE(sources_published.empty());
    close_window();
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Save Project As"});
    // The unchanged bytes show that the default project standing in for the broken one was not
    // written over the file.
    EXPECT_EQ(read_bytes(path), "{\"albums\": [");
}

// Unlike a broken file, an absent one keeps its path bound. A non-empty project path is therefore
// no proof that the file exists.
TEST_F(ProjectCommandsTest, AMissingLastProjectStaysTheFilePathOfTheEmptyProject) {
    const std::string path = (projects / "gone.json").string();
    start(path);
    EXPECT_EQ(window->project().project_path(), path);
    EXPECT_TRUE(sources_published.empty());
}

TEST_F(ProjectCommandsTest, AFailedOpenLeavesTheCurrentProjectAndItsPath) {
    const std::string good = write_project("good.json");
    const std::string bad = (projects / "bad.json").string();
    // Well-formed JSON, but an array and not an object, so the load has to fail on the content and
    // not on the syntax.
    write_bytes(bad, "[\"not\", \"a project\"]");
    start();
    AppEvents::file_open({good});
    ASSERT_EQ(window->project().project_path(), good);
    // Opening the good project published its source folder; clearing leaves only what the failing
    // opens might add.
    sources_published.clear();

    // Three failures in a row: a bad file and a missing one given by path, then the bad one picked
    // in the dialog. Only the call without a path asks, hence the single title below.
    AppEvents::file_open({bad});
    AppEvents::file_open({(projects / "missing.json").string()});
    dialogs.file_answers.push_back(bad);
    AppEvents::file_open();
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"&Open Project"});
    EXPECT_EQ(window->project().project_path(), good);
    EXPECT_EQ(window->project().album_names(), (std::vector<std::string>{"Trip", "Home"}));
    EXPECT_EQ(window->settings().last_project_path(), good);
    // A failed open must not enter its path in the recent list, or the user would be offered a
    // project that cannot load.
    EXPECT_EQ(window->settings().recent_projects(), std::vector<std::string>{good});
    EXPECT_TRUE(sources_published.empty());
}

TEST_F(ProjectCommandsTest, OpeningAProjectWithoutASourceFolderStartsNoScan) {
    // The second argument leaves the source folder empty. The project still opens and is bound to
    // its path, but neither the source nor a path change is announced.
    const std::string path = write_project("nosource.json", "");
    start();
    dialogs.file_answers.push_back(path);
    AppEvents::file_open();
    EXPECT_EQ(window->project().project_path(), path);
    EXPECT_TRUE(sources_published.empty());
    EXPECT_EQ(paths_changed, 0);
}

TEST_F(ProjectCommandsTest, NewProjectCancelledAtEitherDialogChangesNothing) {
    const std::string current = write_project("current.json");
    start(current);
    ASSERT_EQ(window->project().project_path(), current);
    // Cancelled at the save dialog, then at the folder dialog.
    AppEvents::file_new();
    // The first call found no file answer and stopped at the save dialog. This one answer carries
    // the second call on to the folder dialog, which has none, so three titles are recorded in
    // all.
    dialogs.file_answers.push_back((projects / "new.json").string());
    AppEvents::file_new();
    EXPECT_EQ(dialogs.titles,
              (std::vector<std::string>{"Save Project As", "Save Project As", "Choose a source directory"}));
    EXPECT_EQ(window->project().project_path(), current);
    EXPECT_EQ(window->project().album_names(), (std::vector<std::string>{"Trip", "Home"}));
    // The file may be created only once both dialogs are answered; a cancel at the second must
    // leave nothing behind.
    EXPECT_FALSE(fs::exists(projects / "new.json"));
}

TEST_F(ProjectCommandsTest, NewProjectWritesTheFileAndLoadsItBack) {
    start();
    dialogs.file_answers.push_back((projects / "fresh").string());  // typed without an extension
    dialogs.directory_answers.push_back("/photos/new source");
    AppEvents::file_new();
    // The typed name "fresh" gets the extension .json, and the completed path is the one that is
    // bound, listed as recent and written.
    const std::string path = (projects / "fresh.json").string();
    EXPECT_EQ(window->project().project_path(), path);
    EXPECT_EQ(window->project().source_directory(), "/photos/new source");
    EXPECT_EQ(sources_published, std::vector<std::string>{"/photos/new source"});
    EXPECT_EQ(window->settings().recent_projects(), std::vector<std::string>{path});
    ProjectManager written;
    ASSERT_TRUE(written.load_project(path));
    EXPECT_EQ(written.album_names(), std::vector<std::string>{"Default"});
}

// Starts unbound, so the project path shows whether a save went through: it stays empty after the
// refusal and is set after the second attempt.
TEST_F(ProjectCommandsTest, SaveAsCompletesTheNameAndAsksBeforeReplacingAnotherFile) {
    const std::string existing = write_project("taken.json");
    const std::string before = read_bytes(existing);
    start();
    window->project().add_album("Mine");

    // "taken" itself does not exist, but the completed "taken.json" does. The question must
    // therefore be asked about the completed name, as the message check confirms.
    dialogs.file_answers.push_back((projects / "taken").string());
    dialogs.message_answers.push_back(wxNO);
    AppEvents::file_save_as();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].message.find("taken.json"), std::string::npos);
    // With No as the default button, pressing Enter without reading keeps the other file.
    EXPECT_TRUE(dialogs.messages[0].style & wxNO_DEFAULT);
    EXPECT_EQ(read_bytes(existing), before);
    EXPECT_EQ(window->project().project_path(), "");

    // A name that already has an extension is taken as typed, without a question.
    dialogs.file_answers.push_back((projects / "mine.project").string());
    AppEvents::file_save_as();
    // Still the one message from the first attempt, so this save asked nothing.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    const std::string path = (projects / "mine.project").string();
    EXPECT_EQ(window->project().project_path(), path);
    EXPECT_EQ(window->settings().last_project_path(), path);
    EXPECT_EQ(window->settings().recent_projects(), std::vector<std::string>{path});
    ProjectManager written;
    ASSERT_TRUE(written.load_project(path));
    EXPECT_EQ(written.album_names(), (std::vector<std::string>{"Default", "Mine"}));
}

TEST_F(ProjectCommandsTest, SaveWritesTheBoundFileAndAfterResetAsksForAName) {
    const std::string path = write_project("bound.json");
    start(path);
    window->project().add_album("Extra");
    AppEvents::file_save();
    // A bound project is saved in place, so no dialog may appear.
    EXPECT_TRUE(dialogs.titles.empty());
    ProjectManager written;
    ASSERT_TRUE(written.load_project(path));
    EXPECT_EQ(written.album_names(), (std::vector<std::string>{"Trip", "Home", "Extra"}));

    // Reset unbinds the project, so the next save has no file to write to and turns into Save As.
    // That keeps the emptied project from replacing bound.json.
    AppEvents::edit_reset();
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->project().album_names(), std::vector<std::string>{"Default"});
    EXPECT_EQ(window->settings().last_project_path(), path);  // settings untouched
    AppEvents::file_save();
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Save Project As"});
}

TEST_F(ProjectCommandsTest, FolderChangesAreStoredAndAnnouncedEmptyOnesIgnored) {
    start();
    AppEvents::project_set_source({"/new/source"});
    AppEvents::project_set_destination({"/new/destination"});
    EXPECT_EQ(paths_changed, 2);
    // An empty folder and a missing argument are both tried for each command. The count stays at 2
    // and the stored folders keep their values, so neither form can clear a folder.
    AppEvents::project_set_source({""});
    AppEvents::project_set_source();
    AppEvents::project_set_destination({""});
    AppEvents::project_set_destination();
    EXPECT_EQ(paths_changed, 2);
    EXPECT_EQ(window->project().source_directory(), "/new/source");
    EXPECT_EQ(window->project().destination_directory(), "/new/destination");
}

TEST_F(ProjectCommandsTest, AboutBoxLanguageAndTheme) {
    start();
    AppEvents::help_show_about();
    ASSERT_EQ(dialogs.about_boxes.size(), 1u);
    EXPECT_EQ(dialogs.about_boxes[0].name, "Orvanta");
    EXPECT_EQ(dialogs.about_boxes[0].version, "1.0.0");
    EXPECT_EQ(dialogs.about_boxes[0].description, "A simple tool for selecting and organizing photos.");
    EXPECT_FALSE(dialogs.about_boxes[0].copyright.empty());

    // The translations are switched before the event, so the new texts are in place when the
    // window handles it.
    window->translations().set_language("ka");
    AppEvents::language_changed({"ka"});
    // FromUTF8 is explicit because a plain narrow string would be converted by the locale.
    EXPECT_EQ(window->GetTitle(), wxString::FromUTF8("ಓರ್ವಂತ"));

    // Dark comes first so that the light check needs a real change; a window that was light
    // already would pass it without handling the event.
    AppEvents::theme_changed({"dark"});
    EXPECT_EQ(window->GetBackgroundColour(), DARK_THEME.at("bg"));
    AppEvents::theme_changed({"light"});
    EXPECT_EQ(window->GetBackgroundColour(), LIGHT_THEME.at("bg"));
    // Gives the window time to repaint in the new colours and language before the screenshot is
    // taken.
    pump_for(300ms);
    save_screenshot(window, "main_window_kannada_light");
}
