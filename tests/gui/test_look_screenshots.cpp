// The main window as the user sees it, in the dark and the light theme and in
// English and Kannada: the tooltip over a shortened folder path, the About box
// (the real one), the un-maximised window and the album drop-down. The
// screenshots land in build/screenshots/ to be looked at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <wx/uiaction.h>

#include "app/main_window.h"
#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "gui_test_support.h"
#include "modal_shot.h"
#include "reopened_project_fixture.h"
#include "model/app_config_manager.h"
#include "temp_home.h"
#include "test_eye_check.h"
#include "ui/dialog_service.h"
#include "utils/json_text.h"
#include "widgets/path_label.h"
#include "widgets/right_panel.h"
#include "widgets/right_panel_components/album_block.h"
#include "widgets/right_panel_components/directory_block.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class LookScreenshots : public ReopenedProjectTest<WxDialogService> {
protected:
    void SetUp() override {
        // A project whose source folder path is too long for the side panel.
        const fs::path data = ORVANTA_TEST_DATA;
        fs::create_directories(source);
        fs::copy_file(data / "astronaut.png", source / "astronaut.png");
        open_window("look.json",
                    OrderedJson{{"source_directory", source.string()},
                                {"destination_directory", (home.path() / "export").string()},
                                {"albums",
                                 {{"Default", OrderedJson::array()}, {"Family Holidays 2026", OrderedJson::array()}}},
                                {"active_album", "Family Holidays 2026"}});
        pump_for(300ms);
    }
    // Rests the pointer on the source folder's label until its tooltip shows;
    // photographs the side panel's corner with it.
    bool shoot_tooltip(const std::string& name) {
        const wxRect label = window->right_panel->dir_block->source_label->GetScreenRect();
        const wxPoint away(window->GetScreenRect().GetLeft() + 100,
                           window->GetScreenRect().GetBottom() - 100);
        const bool shown = tooltip_shows_at(
            wxPoint(label.GetLeft() + label.width / 2, label.GetTop() + label.height / 2), away);
        const wxRect panel = window->right_panel->GetScreenRect();
        save_screen_area(wxRect(panel.GetRight() - 1000, panel.GetTop(), 1000, 260), name);
        wxUIActionSimulator().MouseMove(away);
        pump_for(300ms);
        return shown;
    }

    fs::path source = home.path() / "Pictures" / "Family and Friends" / "2026 Summer Holidays by the Sea" /
                      "Camera Imports" / "Second Card";
};

}  // namespace

TEST_F(LookScreenshots, TooltipAboutBoxRestoredWindowAndAlbumListInBothThemesAndLanguages) {
    RightPanel* panel = window->right_panel;
    ASSERT_EQ(panel->dir_block->source_label->GetLabel().utf8_string(), source.string());
    for (const std::string theme : {"dark", "light"}) {
        for (const std::string language : {"en", "ka"}) {
            SCOPED_TRACE(theme + " " + language);
            const std::string suffix = "_" + theme + "_" + language;
            use(theme, language);

            EXPECT_TRUE(shoot_tooltip("look_tooltip" + suffix)) << "no tooltip over the shortened path";

            ModalShot about("look_about" + suffix, "About ", "Escape");
            AppEvents::help_show_about();
            EXPECT_TRUE(pump_until([&] { return about.taken; }, 20s)) << "the About box did not come up";
            pump_for(500ms);

            AlbumBlock* albums = panel->album_block;
            save_screen_area(albums->GetScreenRect(), "look_album_list" + suffix);

            window->Maximize(false);
            ASSERT_TRUE(pump_until([&] { return !window->IsMaximized(); }));
            pump_for(500ms);
            save_screenshot(window, "look_restored" + suffix);
            EXPECT_EQ(panel->GetSize().x, MainWindow::SIDE_PANEL_WIDTH);
            window->Maximize(true);
            ASSERT_TRUE(pump_until([&] { return window->IsMaximized(); }));
            pump_for(500ms);
        }
    }
}
