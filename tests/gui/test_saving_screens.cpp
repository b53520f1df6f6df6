// What the user sees when a save fails and when unsaved work is found at start:
// the real message boxes of the real main window, photographed while they are
// up and then answered by key.

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include "project_commands_fixture.h"
#include "saving/continuous_saver.h"
#include "ui/dialog_service.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Photographs the whole screen once a modal box is up, then presses `key` in it.
class ModalShot : public wxTimer {
public:
    ModalShot(std::string name, int key) : _name(std::move(name)), _key(key) { StartOnce(1200); }
    void Notify() override {
        const fs::path dir = fs::path(ORVANTA_SOURCE_ROOT) / "build" / "screenshots";
        fs::create_directories(dir);
        path = (dir / (_name + ".png")).string();
        taken = std::system(("import -silent -window root '" + path + "'").c_str()) == 0;
        wxUIActionSimulator().Char(_key);
    }
    std::string path;
    bool taken = false;

private:
    std::string _name;
    int _key;
};

class SavingScreens : public ProjectCommandsTest {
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

TEST_F(SavingScreens, TheFailedSaveBox) {
    const std::string path = write_project("became_a_folder.json");
    start_real(path);
    ASSERT_TRUE(pump_until([&] { return window->project().project_path() == path; }));
    fs::remove(path);
    fs::create_directories(path);
    ModalShot shot("save_failed_box", WXK_RETURN);
    AppEvents::file_save();
    EXPECT_TRUE(shot.taken) << "the box did not stay up";
    EXPECT_TRUE(window->IsShown());
}

TEST_F(SavingScreens, TheFailedSaveAtCloseAndTheRecoveryQuestion) {
    // Unbound work from a run that never closed: left in the recovery copy.
    fs::create_directories(home.settings_file().parent_path());
    ProjectData kept;
    kept.rejected = {"/photos/lost.jpg"};
    std::string error;
    ASSERT_TRUE(ProjectManager::write_project_file(
        (home.settings_file().parent_path() / "recovery.json").string(), kept, error));

    ModalShot shot("recovery_question", WXK_RETURN);  // Yes: restore
    start_real();
    ASSERT_TRUE(pump_until([&] { return shot.taken; }));
    ASSERT_TRUE(pump_until([&] { return !window->project().rejected_photos().empty(); }));
    EXPECT_EQ(window->project().rejected_photos(), PhotoList{"/photos/lost.jpg"});

    // Bound to a file that has become a folder: the close is refused with Cancel (Escape).
    const std::string path = (projects / "gone_folder.json").string();
    fs::create_directories(path);
    window->project().set_project_path(path);
    ModalShot close_shot("save_failed_at_close", WXK_ESCAPE);
    wxWeakRef<MainWindow> alive(window);
    window->Close();
    EXPECT_TRUE(close_shot.taken);
    pump_for(200ms);
    EXPECT_TRUE(alive) << "the window closed with its decisions unsaved";
    fs::remove(path);
}
