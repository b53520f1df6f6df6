// A reopened project shows the photo it was saved at: through Open, Open Recent
// and the reopening at start, clamped to the photos found now, and the position
// written at every save is the one the user is at.

#include <gtest/gtest.h>

#include <optional>

#include "controllers/photo_manager.h"
#include "photo_test_support.h"
#include "project_commands_fixture.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class ResumePositionTest : public ProjectCommandsTest {
protected:
    // Four photo files (the scan looks at names only) in a folder of the home.
    void SetUp() override {
        ProjectCommandsTest::SetUp();
        fs::create_directories(source);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
            write_bytes(source / name, "x");
            photo_paths.push_back((source / name).string());
        }
    }

    // A project of that folder saved at `last_index` (no such key when absent).
    std::string write_saved_at(const std::string& name, std::optional<std::int64_t> last_index) {
        OrderedJson data{{"source_directory", source.string()}};
        if (last_index) data["last_index"] = *last_index;
        const std::string path = (projects / name).string();
        write_bytes(path, data.dump());
        return path;
    }

    PhotoManager& photos() { return window->photo_list(); }
    // Waits until the scan the load started has shown its list.
    bool shown() {
        return pump_until([&] { return photos().is_settled() && photos().n_viewable_photos() == 4; });
    }

    fs::path source = home.path() / "photos";
    PhotoList photo_paths;
};

}  // namespace

TEST_F(ResumePositionTest, OpenAndOpenRecentShowThePhotoTheProjectWasSavedAtClampedToTheList) {
    start();
    const struct {
        std::optional<std::int64_t> saved;
        int shown;
    } cases[] = {{2, 2}, {3, 3}, {1, 1}, {4, 3}, {250, 3}, {0, 0}, {-1, 0}, {-12, 0}, {std::nullopt, 0}};
    int n = 0;
    for (const auto& c : cases) {
        for (const bool recent : {true, false}) {
            const std::string path = write_saved_at("p" + std::to_string(n++) + ".json", c.saved);
            SCOPED_TRACE(path + (recent ? " from the recent projects" : " from the open dialog"));
            if (recent) {
                AppEvents::file_open({path});
            } else {
                dialogs.file_answers.push_back(path);
                AppEvents::file_open();
            }
            ASSERT_EQ(window->project().project_path(), path);
            ASSERT_TRUE(shown());
            EXPECT_EQ(photos().current_index(), c.shown);
            EXPECT_EQ(photos().get_current_photo(), photo_paths[static_cast<std::size_t>(c.shown)]);
            // Another photo before the next open, so that a position merely kept is told apart.
            AppEvents::photo_next();
            if (c.shown == 3) AppEvents::photo_prev();
        }
    }
}

TEST_F(ResumePositionTest, ClosingAndStartingAgainLandsOnTheSamePhoto) {
    const std::string path = write_saved_at("work.json", std::nullopt);
    start(path);
    ASSERT_TRUE(shown());
    EXPECT_EQ(photos().current_index(), 0);
    AppEvents::photo_next();
    AppEvents::photo_next();
    // Every save writes the position: Save, and the save at close.
    AppEvents::file_save();
    ProjectManager saved;
    ASSERT_TRUE(saved.load_project(path));
    EXPECT_EQ(saved.get("last_index"), 2);
    AppEvents::photo_prev();
    close_window();
    ASSERT_TRUE(saved.load_project(path));
    EXPECT_EQ(saved.get("last_index"), 1);

    start(path);
    ASSERT_TRUE(shown());
    EXPECT_EQ(photos().current_index(), 1);
    EXPECT_EQ(photos().get_current_photo(), photo_paths[1]);
}

// Saved while its scan still runs, a project keeps the position it is about to
// show, not the one of the list the scan replaces.
TEST_F(ResumePositionTest, ASaveDuringTheScanKeepsThePositionAboutToBeShown) {
    const std::string path = write_saved_at("slow.json", 3);
    start();
    auto gate = std::make_shared<ScanGate>();
    photos().set_scan_hook(ScanGate::hook(gate));
    AppEvents::file_open({path});
    ASSERT_TRUE(pump_until([&] { return gate->holding(); }));
    AppEvents::file_save();
    ProjectManager saved;
    ASSERT_TRUE(saved.load_project(path));
    EXPECT_EQ(saved.get("last_index"), 3);

    gate->open();
    ASSERT_TRUE(shown());
    EXPECT_EQ(photos().current_index(), 3);
}
