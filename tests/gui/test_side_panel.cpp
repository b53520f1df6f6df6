// The side panel as a whole: block order, scrolling, the theme pass, and
// screenshots of the main window in dark, in light and in Kannada.

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>

#include <wx/radiobox.h>
#include <wx/splitter.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/main_window.h"
#include "controllers/photo_manager.h"
#include "screen_colours.h"
#include "side_panel_fixture.h"
#include "test_eye_check.h"
#include "utils/json_text.h"
#include "widgets/colour_button.h"
#include "widgets/right_panel_components/action_block.h"
#include "widgets/right_panel_components/album_block.h"
#include "widgets/right_panel_components/directory_block.h"
#include "widgets/right_panel_components/stats_block.h"
#include "widgets/right_panel_components/status_block.h"
#include "widgets/right_panel_components/view_options_block.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// The order of this list is the expected order from top to bottom, which the stacking test relies
// on.
std::vector<wxWindow*> blocks_of(const RightPanel* panel) {
    return {panel->dir_block, panel->actions, panel->status_block, panel->view_options_block, panel->stats_block,
            panel->album_block};
}

// Every button and unshortened label below `window` shows its whole text, and
// nothing sticks out of the side panel's width.
void expect_nothing_clipped(wxWindow* window, const wxRect& column) {
    // Visits children recursively. A hidden child is skipped together with everything inside it.
    for (wxWindow* child : window->GetChildren()) {
        if (!child->IsShown()) continue;
        const wxRect rect = child->GetScreenRect();
        const std::string name = utf8(child->GetLabel());
        EXPECT_LE(rect.GetRight(), column.GetRight()) << name;
        // The style bits are read from whichever child comes up but matter just for static text. A
        // label that shortens itself may be narrower than its text; a button may not.
        const bool shortens = (child->GetWindowStyleFlag() & (wxST_ELLIPSIZE_START | wxST_ELLIPSIZE_END)) != 0;
        const bool text_kind = dynamic_cast<ColourButton*>(child) != nullptr ||
                               (dynamic_cast<wxStaticText*>(child) != nullptr && !shortens);
        if (text_kind) {
            EXPECT_GE(rect.width, child->GetBestSize().x) << name;
            EXPECT_GE(rect.height, child->GetBestSize().y) << name;
        }
        // Panels and static boxes are entered with the same column, so a deeply nested control is
        // still held to the side panel's right edge.
        if (dynamic_cast<wxPanel*>(child) != nullptr || dynamic_cast<wxStaticBox*>(child) != nullptr) {
            expect_nothing_clipped(child, column);
        }
    }
}

}  // namespace

TEST_F(SidePanelTest, BlocksStackInOrderAndScrollInFivePixelSteps) {
    const std::vector<wxWindow*> blocks = blocks_of(panel);
    // Starts at -1 so that a first block at y = 0 passes. GetBottom is the last row inside a
    // block: one at y = 10 and 100 high ends at 109, and the next must start at 110 or lower.
    int previous_bottom = -1;
    for (wxWindow* block : blocks) {
        ASSERT_NE(block, nullptr);
        const wxRect rect = block->GetRect();
        EXPECT_GT(rect.y, previous_bottom) << "blocks out of order";
        EXPECT_EQ(rect.x, RightPanel::BLOCK_BORDER);
        EXPECT_EQ(rect.width, panel->GetClientSize().x - 2 * RightPanel::BLOCK_BORDER);
        previous_bottom = rect.GetBottom();
    }
    int step_x = 0, step_y = 0;
    panel->GetScrollPixelsPerUnit(&step_x, &step_y);
    EXPECT_EQ(step_x, 5);
    EXPECT_EQ(step_y, 5);

    // A short pane scrolls vertically, never sideways.
    frame->SetClientSize(360, 300);
    // Gives the resize time to reach the panel before its virtual size is read.
    pump_for(200ms);
    int virtual_w = 0, virtual_h = 0;
    panel->GetVirtualSize(&virtual_w, &virtual_h);
    EXPECT_GT(virtual_h, panel->GetClientSize().y);
    EXPECT_LE(virtual_w, panel->GetClientSize().x);
    const int top = blocks.back()->GetScreenPosition().y;
    // Scroll counts in units, not pixels: 4 units of 5 pixels move the last block up by 20.
    panel->Scroll(0, 4);
    pump_for(100ms);
    EXPECT_EQ(top - blocks.back()->GetScreenPosition().y, 20);
}

// Colours that blocks choose for themselves must survive the general theme colours. The source
// button has the theme's plain button colour, while the select button, the add-album button and
// the total have their own. The green does not come from the theme record, so it is the same in
// both themes.
TEST_F(SidePanelTest, ThemePassColoursTheColumnBeforeTheBlocksOwnColours) {
    for (const std::string theme : {"light", "dark"}) {
        switch_theme(theme);
        const ThemeSettings& record = get_theme_settings(theme);
        EXPECT_EQ(panel->GetBackgroundColour(), record.at("bg"));
        EXPECT_EQ(panel->dir_block->GetParent()->GetBackgroundColour(), record.at("bg"));
        EXPECT_EQ(panel->dir_block->source_btn->GetBackgroundColour(), record.at("btn_bg"));
        EXPECT_EQ(panel->actions->select_btn->GetBackgroundColour(), wxColour(UI_THEME_COLORS::GREEN_BG));
        EXPECT_EQ(panel->album_block->add_album_btn->GetBackgroundColour(), record.at("btn_primary"));
        EXPECT_EQ(panel->stats_block->values.at("stats_total")->GetForegroundColour(), record.at("grey"));
    }
}

namespace {

// Runs the real main window on a temporary home folder, with a project the window finds through
// its settings file.
class MainWindowSidePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus is shared by the whole process, so handlers left by an earlier test would
        // otherwise still be called.
        EventBus::instance().clear();
        const fs::path data = ORVANTA_TEST_DATA;
        for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{
                 {"Holidays", "astronaut.png"}, {"Holidays", "coffee.png"}, {"Work", "chelsea.png"},
                 {"Work", "hubble_deep_field.jpg"}}) {
            ASSERT_TRUE(fs::exists(data / name)) << "missing test photo " << (data / name) << " (run scripts/setup)";
            fs::create_directories(source / folder);
            fs::copy_file(data / name, source / folder / name);
        }
        // A project whose first photo is selected, with a second album, a
        // destination and a source path long enough to be shortened.
        const std::string first = (source / "Holidays" / "astronaut.png").string();
        const std::string project_file = (home.path() / "culling.json").string();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the window reads it.
        std::ofstream(project_file) << OrderedJson{
            {"source_directory", source.string()},
            {"destination_directory", (home.path() / "export").string()},
            {"albums", {{"Default", {first}}, {"Trip", OrderedJson::array()}}},
            {"rejected", {(source / "Work" / "chelsea.png").string()}},
            {"active_album", "Default"}}.dump();
        // Opening a stream creates no folders, so the parent must exist first.
        fs::create_directories(home.settings_file().parent_path());
        std::ofstream(home.settings_file()) << OrderedJson{{"last_project_path", project_file}, {"theme", "dark"}}.dump();

        // Built after both files are written, since the window picks up the last project and the
        // dark theme from them.
        window = new MainWindow(dialogs, test_eye_check());
        window->Show();
        ASSERT_TRUE(pump_until([&] { return window->photo_list().photo_bitmap().IsOk(); }, 10s))
            << "the project's photos did not load";
        pump_for(300ms);
    }
    void TearDown() override {
        // The window is null if SetUp stopped early, as TearDown runs even then. Destroy can put
        // off the actual deletion, so events are pumped afterwards, while the dialogs and the home
        // folder still exist.
        if (window) window->Destroy();
        pump_for(100ms);
        EventBus::instance().clear();
    }
    // Checks one look of the panel: the layout first, then a picture of the window, then text
    // contrast from a picture of the screen. The panel must be visible and uncovered, because the
    // pixels are read at its controls' screen positions.
    void check_and_shoot(const std::string& name) {
        pump_for(300ms);
        RightPanel* panel = window->right_panel;
        expect_nothing_clipped(panel, panel->GetScreenRect());
        save_screenshot(window, name);
        // Measured on the whole screen, in the controls' own screen positions.
        const std::string screen =
            save_screen_area(wxRect(wxPoint(0, 0), wxGetDisplaySize()), name + "_screen");
        const wxImage shot(screen);
        // A failure here leaves just this helper; the calling test goes on to its next look.
        ASSERT_TRUE(shot.IsOk());
        // The areas measured, for measuring again by other means.
        std::ofstream areas(screen.substr(0, screen.size() - 4) + "_areas.txt");
        // Writes the area as name|x|y|width|height before measuring it, so the file also lists
        // areas whose contrast then fails.
        auto measure = [&](const std::string& what, const wxRect& area) {
            areas << what << "|" << area.x << "|" << area.y << "|" << area.width << "|" << area.height
                  << "\n";
            report(name, what, measure_text(shot, area));
        };
        // Text against what it is drawn on, measured from the screenshot.
        ActionBlock* actions = panel->actions;
        for (ColourButton* b : {actions->select_btn, actions->reject_btn, actions->prev_btn,
                                actions->next_btn, actions->copy_btn, actions->skip_folder_btn}) {
            // A disabled button is dimmed on purpose.
            if (!b->IsEnabled()) continue;
            // The right half of the face: the words, not a colour emoji before them.
            wxRect face = b->GetScreenRect();
            // Cuts 5 pixels from each side to keep the border out. A face at x = 100 and 120 wide
            // becomes 105 and 110 wide, and its right half starts at 160 and is 55 wide.
            // Subtracting the half, instead of halving again, keeps the last pixel of an odd
            // width.
            face.Deflate(5);
            measure(utf8(b->GetLabel()),
                    wxRect(face.x + face.width / 2, face.y, face.width - face.width / 2, face.height));
        }
        StatsBlock* stats = panel->stats_block;
        measure("statistics value", stats->values.at("stats_total")->GetScreenRect());
        measure("statistics caption", stats->labels.at("stats_total")->GetScreenRect());
        StatusBlock* status = panel->status_block;
        for (wxStaticText* line : {status->photo_info_label, status->folder_info_label}) {
            // An empty line has no text to measure.
            if (!line->GetLabel().empty()) measure("status line", line->GetScreenRect());
        }
    }
    // Prints before checking, so the log has the figures of failures too. The check uses the
    // unrounded ratio: 4.496 is printed as 4.50 and still fails.
    static void report(const std::string& shot, const std::string& what, const MeasuredText& measured) {
        std::cout << "contrast " << shot << " | " << what << " | text "
                  << measured.text.GetAsString(wxC2S_HTML_SYNTAX) << " on "
                  << measured.background.GetAsString(wxC2S_HTML_SYNTAX) << " | " << std::fixed
                  << std::setprecision(2) << measured.ratio << ":1\n";
        EXPECT_GE(measured.ratio, 4.5) << shot << ": " << what;
    }

    TempHome home;
    // Must stay below home, whose path it uses when it is initialised.
    fs::path source = home.path() / "Pictures" / "2026 Culling Season" / "Camera Imports";
    FakeDialogs dialogs;
    MainWindow* window = nullptr;
};

}  // namespace

// The looks build on one another: theme and language stay as the previous step left them, so
// moving a step changes what later pictures show.
TEST_F(MainWindowSidePanelTest, ScreenshotsInDarkLightAndKannada) {
    RightPanel* panel = window->right_panel;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(utf8(panel->status_block->photo_status_label->GetLabel()), "Photo: Selected");
    EXPECT_EQ(utf8(panel->stats_block->values.at("stats_total")->GetLabel()), "4");
    check_and_shoot("side_panel_dark");

    // The setting changes before the event goes out, so a handler that reads it finds the new
    // theme. The colour is checked without pumping events, so the panel must be recoloured by the
    // time the call returns.
    window->settings().set_theme("light");
    AppEvents::theme_changed({"light"});
    EXPECT_EQ(panel->GetBackgroundColour(), get_theme_settings("light").at("bg"));
    check_and_shoot("side_panel_light");

    window->translations().set_language("ka");
    AppEvents::language_changed({"ka"});
    EXPECT_EQ(utf8(panel->actions->select_btn->GetLabel()), "✓ ಆಯ್ಕೆ");
    check_and_shoot("side_panel_kannada_light");

    window->settings().set_theme("dark");
    AppEvents::theme_changed({"dark"});
    check_and_shoot("side_panel_kannada");

    // The grid toggle's other label, in Kannada, fits too.
    AppEvents::view_grid_toggle({true});
    check_and_shoot("side_panel_kannada_grid");
    AppEvents::view_grid_toggle({false});

    // Back in English, in both themes, the panel looks as it did.
    window->translations().set_language("en");
    // The theme is still dark here, so English is checked in dark first and in light after the
    // next switch.
    AppEvents::language_changed({"en"});
    check_and_shoot("side_panel_english_again");
    window->settings().set_theme("light");
    AppEvents::theme_changed({"light"});
    check_and_shoot("side_panel_english_again_light");
}
