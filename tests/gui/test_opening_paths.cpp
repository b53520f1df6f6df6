// A folder, a photo or a project file named on the command line or dropped on
// the window: a folder opens as a new, unsaved project and is scanned (a photo
// opens its folder so, at that photo), a project
// file opens as Open Project would open it, and the open project is let go of
// first in the same way.
//
// The drops are handed to the window's own drop target (OnDropFiles), as the
// toolkit hands them over at the end of a drag: Xvfb has no file manager to
// drag from, and xdotool cannot speak the drag-and-drop protocol.

#include <gtest/gtest.h>
#include <wx/dnd.h>

#include <filesystem>
#include <string>

#include "controllers/photo_manager.h"
#include "project_commands_fixture.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

class OpeningPathsTest : public ProjectCommandsTest {
protected:
    void SetUp() override {
        ProjectCommandsTest::SetUp();
        for (const char* name : {"astronaut.png", "coffee.png"}) {
            const fs::path from = fs::path(ORVANTA_TEST_DATA) / name;
            ASSERT_TRUE(fs::exists(from)) << from << " is missing: run scripts/setup";
            fs::create_directories(folder / "day 1");
            fs::copy_file(from, folder / (std::string(name) == "coffee.png" ? "day 1/coffee.png" : name));
        }
    }

    // A window started as `orvanta start_path` would start it.
    void start_on(const std::string& start_path,
                  const std::optional<std::string>& last_project = std::nullopt) {
        if (last_project) {
            write_bytes(home.settings_file(), OrderedJson{{"last_project_path", *last_project}}.dump());
        }
        window = new MainWindow(dialogs, test_eye_check(), start_path);
        window->Show();
        pump_for(300ms);
    }

    bool drop(const std::vector<std::string>& paths) {
        auto* target = dynamic_cast<wxFileDropTarget*>(window->GetDropTarget());
        EXPECT_NE(target, nullptr) << "the window takes no dropped files";
        if (!target) return false;
        wxArrayString names;
        for (const std::string& path : paths) names.Add(wxString::FromUTF8(path));
        const bool taken = target->OnDropFiles(200, 200, names);
        pump_for(200ms);
        return taken;
    }

    // A name as the file system has it, bytes and all, as a real drop hands it over.
    bool drop_bytes(const std::string& path) {
        auto* target = dynamic_cast<wxFileDropTarget*>(window->GetDropTarget());
        if (!target) return false;
        wxArrayString names;
        names.Add(wxString(path.c_str(), *wxConvFileName));
        EXPECT_FALSE(names[0].empty()) << "the name did not reach the toolkit";
        const bool taken = target->OnDropFiles(200, 200, names);
        pump_for(200ms);
        return taken;
    }

    bool scanned(int count) {
        return pump_until([&] { return window->photo_list().n_viewable_photos() == count; }, 10s);
    }

    fs::path folder = home.path() / "shoot";
};

TEST_F(OpeningPathsTest, StartedOnAFolderItScansItInANewProjectAndLeavesTheLastProjectAlone) {
    const std::string last = write_project("last.json");
    const std::string last_bytes = read_bytes(last);
    start_on(folder.string(), last);

    ASSERT_TRUE(scanned(2));
    EXPECT_EQ(window->project().source_directory(), folder.string());
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->project().album_names(), std::vector<std::string>{"Default"});
    EXPECT_EQ(window->photo_list().all_photos(),
              (PhotoList{(folder / "astronaut.png").string(), (folder / "day 1" / "coffee.png").string()}));

    // Closing asks for a file for the new project; cancelled, nothing is written over the last one.
    close_window();
    EXPECT_EQ(dialogs.titles, std::vector<std::string>{"Save Project As"});
    EXPECT_EQ(read_bytes(last), last_bytes);
}

TEST_F(OpeningPathsTest, StartedOnAProjectFileItOpensThatProject) {
    const std::string last = write_project("last.json");
    const std::string named = write_project("named.json", folder.string());
    start_on(named, last);

    ASSERT_TRUE(scanned(2));
    EXPECT_EQ(window->project().project_path(), named);
    EXPECT_EQ(window->project().album_names(), (std::vector<std::string>{"Trip", "Home"}));
    EXPECT_EQ(window->settings().last_project_path(), named);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OpeningPathsTest, ADroppedFolderOrProjectOpensAfterTheOpenProjectIsLetGo) {
    const std::string first = write_project("first.json");
    start(first);
    ASSERT_EQ(window->project().project_path(), first);

    // The open project has a file: it is saved, and the folder opens without a question.
    ASSERT_TRUE(drop({folder.string()}));
    ASSERT_TRUE(scanned(2));
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->project().source_directory(), folder.string());
    EXPECT_TRUE(dialogs.messages.empty());
    save_screenshot(window, "dropped_folder");

    // The folder's project has no file and has changes: the user is asked; Cancel keeps it.
    AppEvents::reject_photo({(folder / "astronaut.png").string()});
    const std::string second = write_project("second.json", folder.string());
    dialogs.message_answers = {wxCANCEL};
    ASSERT_TRUE(drop({second}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Unsaved Project");
    EXPECT_EQ(window->project().project_path(), "");

    // Discard lets it go and the dropped project opens.
    dialogs.message_answers = {wxNO};
    ASSERT_TRUE(drop({second}));
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(window->project().project_path(), second);
    EXPECT_EQ(window->project().album_names(), (std::vector<std::string>{"Trip", "Home"}));
    EXPECT_TRUE(scanned(2));
}

TEST_F(OpeningPathsTest, ADropThatIsNoProjectChangesNothing) {
    const std::string first = write_project("first.json", folder.string());
    start(first);
    ASSERT_TRUE(scanned(2));

    // Several items are refused as a whole.
    EXPECT_FALSE(drop({folder.string(), first}));
    EXPECT_TRUE(dialogs.messages.empty());

    // A file that is neither: said so, its name shown even where it is not valid UTF-8.
    const fs::path odd = folder / "notes \xe9t\xe9.txt";
    write_bytes(odd, "not a project");
    ASSERT_TRUE(drop_bytes(odd.string()));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Cannot Open Project");
    EXPECT_NE(dialogs.messages[0].message.find("notes \xEF\xBF\xBDt\xEF\xBF\xBD.txt"), std::string::npos)
        << dialogs.messages[0].message;
    EXPECT_FALSE(wxString::FromUTF8(dialogs.messages[0].message).empty()) << "the box would show nothing";
    EXPECT_EQ(window->project().project_path(), first);
    EXPECT_EQ(window->photo_list().n_viewable_photos(), 2);
}

TEST_F(OpeningPathsTest, ADroppedPhotoOpensItsFolderAtThatPhotoAsANewProject) {
    fs::copy_file(folder / "astronaut.png", folder / "day 1" / "astronaut.png");
    const std::string first = write_project("first.json", folder.string());
    start(first);
    ASSERT_TRUE(scanned(3));
    const fs::path coffee = folder / "day 1" / "coffee.png";

    // The open project has a file: saved, and the photo's folder opens at the photo.
    ASSERT_TRUE(drop({coffee.string()}));
    ASSERT_TRUE(scanned(2));
    EXPECT_EQ(window->project().project_path(), "");
    EXPECT_EQ(window->project().source_directory(), (folder / "day 1").string());
    ASSERT_TRUE(pump_until([&] { return window->photo_list().get_current_photo() == coffee.string(); }, 10s))
        << window->photo_list().get_current_photo();
    EXPECT_TRUE(dialogs.messages.empty());
    pump_for(500ms);
    save_screenshot(window, "dropped_photo");

    // With unsaved work open, the user is asked as Open asks; Cancel keeps it.
    AppEvents::reject_photo({coffee.string()});
    dialogs.message_answers = {wxCANCEL};
    ASSERT_TRUE(drop({(folder / "astronaut.png").string()}));
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Unsaved Project");
    EXPECT_EQ(window->project().source_directory(), (folder / "day 1").string());
}

}  // namespace
