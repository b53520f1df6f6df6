/*
 * Checks the grid dialog that lists keyboard shortcuts from a JSON file. Three tests build the
 * dialog directly on a MenuFrame's frame, with a file path and the frame's languages, and compare
 * its cells, headings and size with expected text. The last test presses F1 and lets the program
 * open the dialog itself. That dialog is modal, so a timer has to find it, note what it shows and
 * close it. Two tests depend on the contents of the shipped shortcuts file, so editing that file
 * means updating their row numbers and counts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "gui_test_support.h"
#include "menu_test_support.h"
#include "ui/shortcuts_dialog.h"
#include "utils/paths.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Cell text is converted to UTF-8 so that Kannada cells compare equal to the literals in this
// source file.
std::vector<std::vector<std::string>> rows_of(wxGrid* grid) {
    std::vector<std::vector<std::string>> rows;
    for (int r = 0; r < grid->GetNumberRows(); ++r) {
        rows.push_back({grid->GetCellValue(r, 0).utf8_string(), grid->GetCellValue(r, 1).utf8_string(),
                        grid->GetCellValue(r, 2).utf8_string()});
    }
    return rows;
}

std::vector<std::string> column_titles(wxGrid* grid) {
    return {grid->GetColLabelValue(0).utf8_string(), grid->GetColLabelValue(1).utf8_string(),
            grid->GetColLabelValue(2).utf8_string()};
}

// Finds the dialog through wxWidgets' global list of top-level windows, because a dialog opened by
// F1 hands no pointer to the test. A hidden dialog does not count, and null means none is showing.
ShortcutsDialog* open_shortcuts_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<ShortcutsDialog*>(window); dialog && dialog->IsShown()) return dialog;
    }
    return nullptr;
}

class ShortcutsDialogTest : public FreshBusTest {};

}  // namespace

// The input mixes good and bad entries. The array under "broken" and the number under "Y" give no
// row, which leaves six. Navigation comes before Custom Things, and Right Arrow before Left Arrow,
// so sorting by name would fail here. Right Arrow appears in two sections and keeps both rows.
// Names without a translation are made readable: do_something_odd becomes Do Something Odd.
TEST_F(ShortcutsDialogTest, ListsTheFileInOrderWithDisplayNamesInEitherLanguage) {
    MenuFrame menus(R"({"language": "en"})");
    const std::string path = menus.write_file("shortcuts.json", R"({
        "navigation": {"Right Arrow": "action_next_photo", "Left Arrow": "action_prev_photo"},
        "broken": ["not", "a", "section"],
        "custom_things": {"Left Click": "action_select_photo", "X": "do_something_odd", "Y": 3},
        "project": {"Ctrl+N": "new_project"},
        "triage": {"Right Arrow": "action_select_photo"}
    })");
    {
        // The inner scope destroys this dialog before the language changes, so the second one
        // below has to take its texts from the new language when it is built.
        ShortcutsDialog dialog(menus.frame, path, menus.languages);
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "View Shortcuts");
        EXPECT_EQ(column_titles(dialog.grid()), (std::vector<std::string>{"Section", "Shortcut", "Action"}));
        EXPECT_EQ(rows_of(dialog.grid()), (std::vector<std::vector<std::string>>{
                                              {"Navigation", "Right Arrow", "Next Photo"},
                                              {"Navigation", "Left Arrow", "Previous Photo"},
                                              {"Custom Things", "Left Click", "Select Photo"},
                                              {"Custom Things", "X", "Do Something Odd"},
                                              {"Project", "Ctrl+N", "&New Project"},
                                              {"Triage", "Right Arrow", "Select Photo"},
                                          }));
        EXPECT_FALSE(dialog.grid()->IsEditable());
        EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
        // Each column is at least as wide as its longest text.
        for (int col = 0; col < 3; ++col) {
            // Measured with the grid's own font over the cells; the headings are not part of the
            // measurement.
            int widest = 0;
            for (int row = 0; row < dialog.grid()->GetNumberRows(); ++row) {
                widest = std::max(widest, dialog.grid()->GetTextExtent(dialog.grid()->GetCellValue(row, col)).x);
            }
            EXPECT_GE(dialog.grid()->GetColSize(col), widest) << col;
        }
    }
    menus.languages.set_language("ka");
    ShortcutsDialog dialog(menus.frame, path, menus.languages);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), get_text("ka", "show_shortcuts"));
    EXPECT_EQ(column_titles(dialog.grid()),
              (std::vector<std::string>{get_text("ka", "section"), get_text("ka", "shortcut"), get_text("ka", "action")}));
    const auto rows = rows_of(dialog.grid());
    // The same six rows as in English. Row 3 has no translation for its section or action, so it
    // reads the same in both languages.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"ಸಂಚರಣೆ", "Right Arrow", "ಮುಂದಿನ ಫೋಟೋ"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"Custom Things", "X", "Do Something Odd"}));
    EXPECT_EQ(rows[4], (std::vector<std::string>{"ಪ್ರಾಜೆಕ್ಟ್", "Ctrl+N", "ಹೊಸ ಪ್ರಾಜೆಕ್ಟ್"}));
    auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel().utf8_string(), "ಸರಿ");
}

// Position is checked before Show and size after it, once the dialog is really on screen.
TEST_F(ShortcutsDialogTest, ShippedFileShownAtLeastAtTheMinimumSizeInBothLanguages) {
    MenuFrame menus(R"({"language": "en"})");
    // The expected centre is computed from the frame's position, so the frame must have stopped
    // moving first.
    menus.wait_until_placed();
    for (const std::string lang : {"en", "ka"}) {
        SCOPED_TRACE(lang);
        menus.languages.set_language(lang);
        ShortcutsDialog dialog(menus.frame, resource_path("resources/shortcuts.json"), menus.languages);
        // Centred on its parent as built, as far as the screen allows (where the
        // window manager then puts it is its own affair).
        const wxPoint centre = dialog.GetScreenRect().GetPosition() + dialog.GetSize() / 2;
        const wxPoint parent_centre = menus.frame->GetScreenRect().GetPosition() + menus.frame->GetSize() / 2;
        const wxRect screen = wxDisplay(wxDisplay::GetFromWindow(menus.frame)).GetClientArea();
        // The centre must stay half a dialog away from the screen edges. GetRight is the last
        // pixel inside, hence the + 1: on a screen from 0 to 1919, a dialog 600 wide may be
        // centred at 300 to 1620. The tolerance of 2 absorbs the rounding of the halves.
        const wxSize half = dialog.GetSize() / 2;
        EXPECT_NEAR(centre.x, std::clamp(parent_centre.x, screen.x + half.x, screen.GetRight() + 1 - half.x), 2);
        EXPECT_NEAR(centre.y, std::clamp(parent_centre.y, screen.y + half.y, screen.GetBottom() + 1 - half.y), 2);
        dialog.Show();
        ASSERT_TRUE(pump_until([&] { return dialog.IsShownOnScreen(); }));
        EXPECT_EQ(dialog.GetMinSize(), wxSize(ShortcutsDialog::MIN_WIDTH, ShortcutsDialog::MIN_HEIGHT));
        EXPECT_GE(dialog.GetSize().x, ShortcutsDialog::MIN_WIDTH);
        EXPECT_GE(dialog.GetSize().y, ShortcutsDialog::MIN_HEIGHT);
        // Row numbers from here on are positions in the shipped file. Inserting an entry there
        // shifts the rows after it, and this total with them.
        EXPECT_EQ(dialog.grid()->GetNumberRows(), 34);
        EXPECT_EQ(dialog.grid()->GetCellValue(4, 0).utf8_string(), get_text(lang, "edit_shortcuts"));
        EXPECT_EQ(dialog.grid()->GetCellValue(4, 2).utf8_string(), get_text(lang, "action_undo"));
        EXPECT_EQ(dialog.grid()->GetCellValue(10, 1).utf8_string(), "I");
        EXPECT_EQ(dialog.grid()->GetCellValue(10, 2).utf8_string(), get_text(lang, "action_face_overlay"));
        EXPECT_EQ(dialog.grid()->GetCellValue(11, 0).utf8_string(), get_text(lang, "loupe_shortcuts"));
        EXPECT_EQ(dialog.grid()->GetCellValue(11, 1).utf8_string(), "Z");
        EXPECT_EQ(dialog.grid()->GetCellValue(11, 2).utf8_string(), get_text(lang, "action_loupe"));
        EXPECT_EQ(dialog.grid()->GetCellValue(18, 0).utf8_string(), get_text(lang, "compare_shortcuts"));
        EXPECT_EQ(dialog.grid()->GetCellValue(18, 1).utf8_string(), "C");
        EXPECT_EQ(dialog.grid()->GetCellValue(18, 2).utf8_string(), get_text(lang, "action_compare"));
        EXPECT_EQ(dialog.grid()->GetCellValue(19, 1).utf8_string(), "Tab");
        EXPECT_EQ(dialog.grid()->GetCellValue(20, 2).utf8_string(), get_text(lang, "action_compare_close"));
        EXPECT_EQ(dialog.grid()->GetCellValue(24, 1).utf8_string(), "Ctrl+Shift+S");
        EXPECT_EQ(dialog.grid()->GetCellValue(32, 2).utf8_string(), get_text(lang, "action_zoom"));
        EXPECT_EQ(dialog.grid()->GetCellValue(33, 2).utf8_string(), get_text(lang, "action_loupe"));
        save_screenshot(&dialog, "shortcuts_dialog_" + lang);
        dialog.Hide();
    }
}

TEST_F(ShortcutsDialogTest, EachOpeningReadsTheFileAgainAndAnUnusableFileGivesAnEmptyGrid) {
    MenuFrame menus(R"({"language": "en"})");
    const std::string path = menus.write_file("shortcuts.json", R"({"triage": {"S": "action_select_photo"}})");
    // The temporary dialog lives until the end of the whole expression, so its grid is still valid
    // when the rows are counted.
    EXPECT_EQ(ShortcutsDialog(menus.frame, path, menus.languages).grid()->GetNumberRows(), 1);
    menus.write_file("shortcuts.json", R"({"triage": {"S": "action_select_photo", "D": "action_reject_photo"}})");
    EXPECT_EQ(ShortcutsDialog(menus.frame, path, menus.languages).grid()->GetNumberRows(), 2);
    // Broken JSON, valid JSON that is not an object, and an empty file all leave the three
    // headings above no rows.
    for (const std::string content : {"{ not json", "[1, 2]", ""}) {
        menus.write_file("shortcuts.json", content);
        ShortcutsDialog dialog(menus.frame, path, menus.languages);
        EXPECT_EQ(dialog.grid()->GetNumberRows(), 0) << content;
        EXPECT_EQ(dialog.grid()->GetNumberCols(), 3);
        EXPECT_EQ(column_titles(dialog.grid()), (std::vector<std::string>{"Section", "Shortcut", "Action"}));
    }
    std::filesystem::remove(path);
    EXPECT_EQ(ShortcutsDialog(menus.frame, path, menus.languages).grid()->GetNumberRows(), 0);
}

TEST_F(ShortcutsDialogTest, F1OpensTheDialogModallyAndOkOrTheKeyboardClosesIt) {
    MenuFrame menus(R"({"language": "ka"})");
    // A row count of -1 means the dialog has not been seen yet, which keeps that case apart from a
    // dialog with an empty grid.
    struct Seen {
        int rows = -1;
        bool modal = false;
        wxWindow* parent = nullptr;
    } seen;
    std::function<void(ShortcutsDialog*)> close;
    int ticks_open = 0;
    bool still_open = false;
    // Declared after the variables its handler captures, so it is destroyed, and thereby stopped,
    // before them, even when an assertion leaves the test early.
    wxTimer watcher;
    watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ShortcutsDialog* dialog = open_shortcuts_dialog();
        if (dialog == nullptr) return;
        // The first tick that sees the dialog records it and closes it once; later ticks just
        // count. At 100 ms a tick, the 31st of these ends the dialog after about three seconds.
        if (seen.rows < 0) {
            seen = {dialog->grid()->GetNumberRows(), dialog->IsModal(), dialog->GetParent()};
            ticks_open = 0;
            close(dialog);
        } else if (++ticks_open > 30) {
            // Not closed by the user's way: end it so that the test fails instead of hanging.
            still_open = true;
            dialog->EndModal(wxID_CANCEL);
        }
    });
    watcher.Start(100);
    const std::vector<std::pair<std::string, std::function<void(ShortcutsDialog*)>>> closings = {
        {"OK clicked",
         [](ShortcutsDialog* dialog) {
             wxWindow* ok = dialog->FindWindow(wxID_OK);
             wxUIActionSimulator sim;
             // The simulator moves the real pointer, so it needs screen coordinates.
             sim.MouseMove(ok->GetScreenRect().GetPosition() + ok->GetSize() / 2);
             sim.MouseClick();
         }},
        {"Enter", [](ShortcutsDialog*) { wxUIActionSimulator().Char(WXK_RETURN); }},
        {"Escape", [](ShortcutsDialog*) { wxUIActionSimulator().Char(WXK_ESCAPE); }},
    };
    for (const auto& [how, closing] : closings) {
        SCOPED_TRACE(how);
        // Reset before the key press, or the watcher would take the new dialog for the previous
        // one and never try to close it.
        seen = {};
        still_open = false;
        close = closing;
        press_key(menus.frame, WXK_F1);
        ASSERT_TRUE(pump_until([&] { return seen.rows >= 0; }, 5000ms));
        ASSERT_TRUE(pump_until([&] { return open_shortcuts_dialog() == nullptr; }, 5000ms));
        EXPECT_FALSE(still_open);
        EXPECT_EQ(seen.rows, 34);
        EXPECT_TRUE(seen.modal);
        EXPECT_EQ(seen.parent, menus.frame);
    }
    watcher.Stop();
}
