// What the user sees when a save or a copy fails and when unsaved work is found
// at start: the real message boxes of the real main window, photographed while
// they are up and then answered by key.

#include <gtest/gtest.h>

#include "modal_shot.h"
#include "project_commands_fixture.h"
#include "saving/continuous_saver.h"
#include "ui/dialog_service.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class FailureBoxes : public ProjectCommandsTest {
protected:
    WxDialogService real_dialogs;
    void start_real(const std::optional<std::string>& last_project = std::nullopt) {
        if (last_project) {
            write_bytes(home.settings_file(), OrderedJson{{"last_project_path", *last_project}}.dump());
        }
        window = new MainWindow(real_dialogs, test_eye_check());
        window->Show();
    }
};

}  // namespace

TEST_F(FailureBoxes, TheFailedSaveBox) {
    const std::string path = write_project("became_a_folder.json");
    start_real(path);
    ASSERT_TRUE(pump_until([&] { return window->project().project_path() == path; }));
    fs::remove(path);
    fs::create_directories(path);
    ModalShot shot("save_failed_box", "Save Failed", WXK_RETURN);
    AppEvents::file_save();
    EXPECT_TRUE(shot.taken) << "the box did not stay up";
    EXPECT_TRUE(window->IsShown());
}

TEST_F(FailureBoxes, TheFailedSaveAtCloseAndTheRecoveryQuestion) {
    // Unbound work from a run that never closed: left in the recovery copy.
    fs::create_directories(home.settings_file().parent_path());
    ProjectData kept;
    kept.rejected = {"/photos/lost.jpg"};
    std::string error;
    ASSERT_TRUE(ProjectManager::write_project_file(
        (home.settings_file().parent_path() / "recovery.json").string(), kept, error));

    ModalShot shot("recovery_question", "Restore Unsaved Work", WXK_RETURN);  // Yes: restore
    start_real();
    ASSERT_TRUE(pump_until([&] { return shot.taken; }));
    ASSERT_TRUE(pump_until([&] { return !window->project().rejected_photos().empty(); }));
    EXPECT_EQ(window->project().rejected_photos(), PhotoList{"/photos/lost.jpg"});

    // Bound to a file that has become a folder: the close is refused with Cancel (Escape).
    const std::string path = (projects / "gone_folder.json").string();
    fs::create_directories(path);
    window->project().set_project_path(path);
    ModalShot close_shot("save_failed_at_close", "Save Failed", WXK_ESCAPE);
    wxWeakRef<MainWindow> alive(window);
    window->Close();
    EXPECT_TRUE(close_shot.taken);
    pump_for(200ms);
    EXPECT_TRUE(alive) << "the window closed with its decisions unsaved";
    fs::remove(path);
}

TEST_F(FailureBoxes, TheFailedCopyBox) {
    start_real();
    ASSERT_TRUE(pump_until([&] { return window->IsShownOnScreen(); }));
    const fs::path source = home.path() / "photos";
    const fs::path destination = home.path() / "dest";
    PhotoList photos;
    for (const char* name : {"coffee.png", "astronaut.png", "chelsea.png"}) {
        fs::create_directories(source / "2023");
        fs::copy_file(fs::path(ORVANTA_TEST_DATA) / name, source / "2023" / name);
        photos.push_back((source / "2023" / name).string());
    }
    window->project().set_source_directory(source.string());
    window->project().set_destination_directory(destination.string());
    window->project().add_selected_photos_2_album("Default", photos);
    // The album's folder cannot be made: a file of that name is in the way.
    fs::create_directories(destination);
    write_bytes(destination / "Default", "in the way");

    ModalShot shot("copy_failed_box", "Copy Finished with Errors", WXK_RETURN);
    AppEvents::edit_copy();
    ASSERT_TRUE(pump_until([&] { return shot.taken; }, 30s));
}
