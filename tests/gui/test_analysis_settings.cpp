/*
 * Checks the dialog that sets the blur and eye limits, first on its own and then inside the live
 * main window. The dialog tests build it over a store of made-up findings, send slider events and
 * compare its labels with counts the store works out for the same limits. The window tests open it
 * from the menu command, where it is modal, so a timer started beforehand has to act on it while
 * the command is still running. They then compare the settings, the settings file and the
 * project's review marks with what was read before opening.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>

#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "analysis/review_marks.h"
#include "live_window_fixture.h"
#include "menu_test_support.h"
#include "saving/analysis_findings.h"
#include "ui/analysis_settings_dialog.h"
#include "ui/menu_ids.h"
#include "utils/theme.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// Each number in mean_eyes becomes one face with the same box, and the number fills both eye
// fields. An empty list gives a photo without faces, which no eye limit can flag.
PhotoFindings found(double sharpness, std::vector<double> mean_eyes) {
    PhotoFindings findings{{1, 2}, sharpness, true, {}};
    for (double eye : mean_eyes) findings.faces.push_back({0, 0, 10, 10, eye, eye});
    return findings;
}

// Five analysed photos: under the default limits "/b" is blurry and "/d" and
// "/e" have closed eyes; "/e" is both.
std::vector<std::pair<std::string, PhotoFindings>> five_findings() {
    // The sharpness and eye values are spread so that a small limit change moves a known photo
    // over the line. At 35 and 0.12, sharpness 20 and 10 are blurry, and eye values 0.10 and 0.05
    // are closed. That is two of each but three flagged, since "/e" counts once.
    return {{"/shots/a.jpg", found(120, {0.30})},
            {"/shots/b.jpg", found(20, {})},
            {"/shots/c.jpg", found(60, {0.25, 0.40})},
            {"/shots/d.jpg", found(150, {0.10})},
            {"/shots/e.jpg", found(10, {0.05})}};
}

FindingsStore store_of(const std::vector<std::pair<std::string, PhotoFindings>>& entries) {
    FindingsStore store;
    for (const auto& [photo, findings] : entries) store.put(photo, findings);
    return store;
}

// Moves a slider as a drag does: the value, then the slider's event.
void move(wxSlider* slider, int value) {
    // In wxWidgets SetValue sends no event, so the dialog would not notice the new value without
    // the one built below. The event is handled before this function returns, so callers can check
    // the labels straight away.
    slider->SetValue(value);
    wxCommandEvent event(wxEVT_SLIDER, slider->GetId());
    event.SetEventObject(slider);
    event.SetInt(value);
    slider->HandleWindowEvent(event);
}

std::string text_of(wxStaticText* text) { return text->GetLabel().utf8_string(); }

// Takes the limits from the dialog itself, so this proves that the labels agree with the store,
// not that the limits are right. Tests check dialog.limits() separately for that.
void expect_counts_match(const AnalysisSettingsDialog& dialog, const FindingsStore& store, const std::string& lang) {
    const FindingsStore::Counts counts = store.count(dialog.limits());
    const std::string total = std::to_string(store.size());
    EXPECT_EQ(text_of(dialog.blur_count()), get_text(lang, "limit_count", {std::to_string(counts.blurry), total}));
    EXPECT_EQ(text_of(dialog.eye_count()), get_text(lang, "limit_count", {std::to_string(counts.eyes_closed), total}));
    EXPECT_EQ(text_of(dialog.flagged_total()), get_text(lang, "flagged_for_review", {std::to_string(counts.flagged)}));
}

// Every control lies inside the dialog and no two overlap.
void expect_laid_out(wxWindow* dialog) {
    std::vector<wxWindow*> controls;
    // Gathers the controls that have no children, at any depth. A container is left out because it
    // would always overlap what it holds. The lambda is a std::function so that it can call
    // itself.
    std::function<void(wxWindow*)> collect = [&](wxWindow* window) {
        for (wxWindow* child : window->GetChildren()) {
            if (child->GetChildren().empty()) controls.push_back(child);
            else collect(child);
        }
    };
    collect(dialog);
    // The client area is converted to screen coordinates because the controls' rectangles are read
    // with GetScreenRect; nested controls could not be compared by their parent-relative
    // positions.
    const wxRect area(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const wxRect rect = controls[i]->GetScreenRect();
        EXPECT_TRUE(area.Contains(rect)) << controls[i]->GetLabel().utf8_string() << " " << rect.x << "," << rect.y
                                         << " " << rect.width << "x" << rect.height << " in " << area.x << ","
                                         << area.y << " " << area.width << "x" << area.height;
        // A control narrower than its best size would cut off its text, which the checks for
        // position and overlap would not notice.
        EXPECT_GE(rect.width, controls[i]->GetBestSize().x) << controls[i]->GetLabel().utf8_string();
        // Starting at i + 1 compares each pair once and never a control with itself.
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(rect.Intersects(controls[j]->GetScreenRect()))
                << controls[i]->GetLabel().utf8_string() << " / " << controls[j]->GetLabel().utf8_string();
        }
    }
}

// Finds the dialog among the program's top-level windows, since the menu command that opens it
// hands out no pointer. A hidden one is passed over, and nullptr means none is up yet.
AnalysisSettingsDialog* open_settings_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<AnalysisSettingsDialog*>(window); dialog && dialog->IsShown()) return dialog;
    }
    return nullptr;
}

class AnalysisSettingsDialogTest : public FreshBusTest {};

}  // namespace

TEST_F(AnalysisSettingsDialogTest, SlidersShowTheirValuesAndCountTheStoredFindingsAsTheyMove) {
    MenuFrame menus(R"({"language": "en"})");
    const FindingsStore store = store_of(five_findings());
    const AnalysisLimits start{35, 0.2};
    AnalysisSettingsDialog dialog(menus.frame, menus.languages, "dark", store, start);
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "Analysis Settings");
    EXPECT_EQ(dialog.limits(), start);
    EXPECT_EQ(dialog.blur_slider()->GetMin(), 0);
    EXPECT_EQ(dialog.blur_slider()->GetMax(), 200);
    // The eye slider works in whole hundredths, so its end at 50 stands for a limit of 0.50.
    EXPECT_EQ(dialog.eye_slider()->GetMin(), 0);
    EXPECT_EQ(dialog.eye_slider()->GetMax(), 50);
    EXPECT_EQ(text_of(dialog.blur_value()), "35");
    EXPECT_EQ(text_of(dialog.eye_value()), "0.20");
    EXPECT_EQ(text_of(dialog.blur_count()), "2 of 5 analyzed photos");
    EXPECT_EQ(text_of(dialog.eye_count()), "2 of 5 analyzed photos");
    EXPECT_EQ(text_of(dialog.flagged_total()), "Flagged for review: 3");

    struct Move {
        int blur;
        int eye;  // hundredths
        const char* blur_value;
        const char* eye_value;
        FindingsStore::Counts counts;
    };
    // The counts are blurry, closed eyes and flagged, in that order. At 61 and 0.20, "/b", "/c"
    // and "/e" are blurry and "/d" and "/e" closed, which flags four photos. Raising the eye limit
    // to 0.26 adds "/c" to the closed ones, yet four stay flagged because it was already blurry.
    const std::vector<Move> moves = {
        {61, 20, "61", "0.20", {3, 2, 4}},   // /c blurry too
        {61, 26, "61", "0.26", {3, 3, 4}},   // /c's first face closed too
        {0, 0, "0", "0.00", {0, 0, 0}},
        {200, 50, "200", "0.50", {5, 4, 5}},  // /b has no face
        {11, 5, "11", "0.05", {1, 0, 1}},       // 0.05 is not below 0.05
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(std::to_string(m.blur) + " " + std::to_string(m.eye));
        move(dialog.blur_slider(), m.blur);
        move(dialog.eye_slider(), m.eye);
        // Dividing 5 by 100.0 gives the same double as the literal 0.05 in the findings, so the
        // last row really tests a value equal to the limit.
        EXPECT_EQ(dialog.limits(), (AnalysisLimits{static_cast<double>(m.blur), m.eye / 100.0}));
        EXPECT_EQ(text_of(dialog.blur_value()), m.blur_value);
        EXPECT_EQ(text_of(dialog.eye_value()), m.eye_value);
        EXPECT_EQ(store.count(dialog.limits()), m.counts);
        expect_counts_match(dialog, store, "en");
    }
    // Only the blur slider moved: only the counts follow, the eye limit stays.
    move(dialog.blur_slider(), 25);
    // The 0.05 is left over from the last row of the table.
    EXPECT_EQ(dialog.limits(), (AnalysisLimits{25, 0.05}));
    expect_counts_match(dialog, store, "en");

    // The button is looked up by its English label, so this depends on the language given to the
    // menu frame above.
    wxWindow* restore = dialog.FindWindowByLabel("Restore Defaults");
    ASSERT_NE(restore, nullptr);
    // The dialog is not shown in this test, so the press is sent as an event instead of a mouse
    // click.
    wxCommandEvent click(wxEVT_BUTTON, restore->GetId());
    click.SetEventObject(restore);
    restore->HandleWindowEvent(click);
    // Both limits were away from their defaults, at 25 and 0.05, so a button that reset just one
    // of them would fail here.
    EXPECT_EQ(dialog.limits(), AnalysisLimits{});
    EXPECT_EQ(text_of(dialog.blur_value()), "35");
    EXPECT_EQ(text_of(dialog.eye_value()), "0.12");
    expect_counts_match(dialog, store, "en");
}

TEST_F(AnalysisSettingsDialogTest, StartsFromTheGivenLimitsRoundedToTheSlidersAndKeptInRange) {
    MenuFrame menus(R"({"language": "en"})");
    const FindingsStore store;
    // Each pair holds the limits given and the limits expected back. 0.184 is 18.4 hundredths,
    // which rounds to 18 and so 0.18; 3 would be 300 hundredths and stops at 50, or 0.5. NaN needs
    // its own case because every ordered comparison with it is false, so an ordinary range check
    // can let it through.
    const std::vector<std::pair<AnalysisLimits, AnalysisLimits>> cases = {
        {{150, 0.31}, {150, 0.31}},
        {{34.6, 0.184}, {35, 0.18}},
        {{5000, 3}, {200, 0.5}},
        {{-1, -0.2}, {0, 0}},
        {{std::nan(""), std::nan("")}, {0, 0}},
    };
    for (const auto& [given, shown] : cases) {
        AnalysisSettingsDialog dialog(menus.frame, menus.languages, "light", store, given);
        EXPECT_EQ(dialog.limits(), shown) << given.blur << " " << given.eye;
        // With nothing analysed every count is nought.
        EXPECT_EQ(text_of(dialog.blur_count()), "0 of 0 analyzed photos");
        EXPECT_EQ(text_of(dialog.flagged_total()), "Flagged for review: 0");
    }
}

TEST_F(AnalysisSettingsDialogTest, ThemedAndLaidOutInBothLanguages) {
    MenuFrame menus(R"({"language": "en"})");
    menus.wait_until_placed();
    // The loop below adds 335 photos to these five, 340 in all, with sharpness from 120 to 454 and
    // eyes open under the default limit.
    FindingsStore store = store_of(five_findings());
    // A count in the hundreds, as after a real shoot.
    for (int i = 0; i < 335; ++i) store.put("/shots/more_" + std::to_string(i) + ".jpg", found(120 + i, {0.3}));
    const std::vector<std::tuple<std::string, std::string, std::string>> looks = {
        {"en", "dark", "analysis_settings_dark"},
        {"en", "light", "analysis_settings_light"},
        {"ka", "dark", "analysis_settings_ka"},
    };
    for (const auto& [lang, theme, shot] : looks) {
        SCOPED_TRACE(shot);
        // Set before the dialog is built, and each look gets a new dialog, so its labels are
        // created in this language.
        menus.languages.set_language(lang);
        AnalysisSettingsDialog dialog(menus.frame, menus.languages, theme, store, AnalysisLimits{});
        EXPECT_EQ(dialog.GetTitle().utf8_string(), get_text(lang, "analysis_settings"));
        // The translations are UTF-8, so they are converted explicitly; the default conversion
        // would depend on the locale.
        EXPECT_NE(dialog.FindWindowByLabel(wxString::FromUTF8(get_text(lang, "apply"))), nullptr);
        EXPECT_NE(dialog.FindWindowByLabel(wxString::FromUTF8(get_text(lang, "button_cancel"))), nullptr);
        EXPECT_NE(dialog.FindWindowByLabel(wxString::FromUTF8(get_text(lang, "blur_limit_help"))), nullptr);
        EXPECT_NE(dialog.FindWindowByLabel(wxString::FromUTF8(get_text(lang, "eye_limit_help"))), nullptr);
        // At 180 the five first photos and the 60 added ones with sharpness 120 to 179 are blurry,
        // so the labels must fit "65" of "340" when the layout is measured.
        move(dialog.blur_slider(), 180);
        expect_counts_match(dialog, store, lang);
        const ThemeSettings& colours = get_theme_settings(theme);
        EXPECT_EQ(dialog.GetBackgroundColour(), colours.at("bg"));
        EXPECT_EQ(dialog.blur_count()->GetForegroundColour(), colours.at("fg"));
        wxWindow* apply = dialog.FindWindow(wxID_OK);
        ASSERT_NE(apply, nullptr);
        EXPECT_EQ(apply->GetBackgroundColour(), colours.at("btn_bg"));
        dialog.Show();
        ASSERT_TRUE(pump_until([&] { return dialog.IsShownOnScreen(); }));
        // The window manager places it after it shows; measure once it stays put.
        wxPoint last(-1, -1);
        // Settled means that two readings in a row agree. The start value of (-1, -1) makes the
        // first reading count as a move, and the 100 ms pause gives the window manager time
        // between readings.
        pump_until([&] {
            const wxPoint now = dialog.ClientToScreen(wxPoint(0, 0));
            const bool settled = now == last;
            last = now;
            if (!settled) pump_for(100ms);
            return settled;
        });
        expect_laid_out(&dialog);
        save_screenshot(&dialog, shot);
        dialog.Hide();
    }
}

namespace {

// The real main window with five analysed photos, two of them marked, and a
// photo without findings marked by hand.
class AnalysisSettingsWindowTest : public LiveWindowTest {
protected:
    void SetUp() override {
        LiveWindowTest::SetUp();
        window->analysis_findings().put(five_findings());
        // "/e" and "/b" earn their marks under the default limits, while "/d" earns one but is
        // left unmarked, so applying new limits has marks to keep, to drop and to add.
        project().set("review_required", PhotoList{"/shots/kept.jpg", "/shots/e.jpg", "/shots/b.jpg"});
        // Subscribed last, so that changes made while setting up are not counted.
        _subscriptions += AppEventSubscriptions::photo_status_changed([this](const NoPayload&) { ++status_changes; });
    }

    // Opens the dialog from the Tools menu; while it is up, `act` runs on it.
    // Returns when the dialog has closed.
    void with_dialog(const std::function<void(AnalysisSettingsDialog*)>& act) {
        bool acted = false;
        // Counts timer ticks after act has run. The 51st, a little over five seconds at 100 ms
        // each, ends a dialog that is still open.
        int ticks = 0;
        wxTimer watcher;
        watcher.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            AnalysisSettingsDialog* dialog = open_settings_dialog();
            if (dialog == nullptr) return;
            if (!acted) {
                // Set before act is called, so that a tick handled while act is still running
                // cannot start it a second time.
                acted = true;
                modal = dialog->IsModal();
                act(dialog);
            } else if (++ticks > 50) {
                // Not closed the user's way: end it so that the test fails instead of hanging.
                still_open = true;
                dialog->EndModal(wxID_CANCEL);
            }
        });
        // The timer must run before the command is sent, because the command does not return until
        // the modal dialog has closed.
        watcher.Start(100);
        ASSERT_TRUE(window->ProcessCommand(MenuIDs::analysis_settings));
        watcher.Stop();
        EXPECT_TRUE(acted);
        EXPECT_TRUE(modal);
        EXPECT_FALSE(still_open);
    }

    // Uses the real mouse pointer, unlike move(), so the button must be on screen and uncovered at
    // its centre.
    static void click(wxWindow* button) {
        wxUIActionSimulator sim;
        sim.MouseMove(button->GetScreenRect().GetPosition() + button->GetSize() / 2);
        sim.MouseClick();
    }

    // Reads the whole file as it is on disk; a file that cannot be opened gives an empty string.
    std::string settings_text() const {
        std::ifstream in(home.settings_file());
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    int status_changes = 0;
    bool modal = false;
    bool still_open = false;

private:
    EventSubscriptions _subscriptions;
};

}  // namespace

TEST_F(AnalysisSettingsWindowTest, ApplyStoresTheLimitsAndReMarksThePhotosInOneChange) {
    // A copy taken before the dialog opens, because applying changes the project's list and the
    // old marks are needed again below.
    const PhotoList before = project().review_required_photos();
    const std::uint64_t revision = project().revision();
    with_dialog([&](AnalysisSettingsDialog* dialog) {
        EXPECT_EQ(dialog->limits(), AnalysisLimits{});
        EXPECT_EQ(text_of(dialog->flagged_total()), "Flagged for review: 3");
        // /b is no longer blurry, /c's first face now counts as closed.
        move(dialog->blur_slider(), 15);
        move(dialog->eye_slider(), 26);
        // Of the five sharpness values only 10 is below 15. Below 0.26 are the eyes of "/d" and
        // "/e" and the first face of "/c", at 0.25.
        EXPECT_EQ(text_of(dialog->blur_count()), "1 of 5 analyzed photos");
        EXPECT_EQ(text_of(dialog->eye_count()), "3 of 5 analyzed photos");
        click(dialog->FindWindow(wxID_OK));
    });
    const AnalysisLimits applied{15, 0.26};
    EXPECT_EQ(window->settings().analysis_limits(), applied);
    // Written at once, not only when the program closes.
    const OrderedJson saved = OrderedJson::parse(settings_text());
    // The fallback of -1.0 can never equal the expected value, so a missing key fails the test.
    EXPECT_EQ(saved.value("blur_threshold", -1.0), 15.0);
    EXPECT_EQ(saved.value("eye_threshold", -1.0), 0.26);
    AppConfigManager reread(home.settings_file().string());
    EXPECT_EQ(reread.analysis_limits(), applied);

    // "/shots/kept.jpg" has no findings to judge it by and keeps its mark. "/e" stays, "/b" drops
    // out at 20 against 15, and the newly flagged "/c" and "/d" follow the marks that were already
    // there.
    const PhotoList expected = {"/shots/kept.jpg", "/shots/e.jpg", "/shots/c.jpg", "/shots/d.jpg"};
    EXPECT_EQ(project().review_required_photos(), expected);
    EXPECT_EQ(expected, review_marks_under(before, window->analysis_findings().store(), applied));
    // Three photos changed their mark, one removed and two added, but listeners must be told once.
    EXPECT_EQ(status_changes, 1);
    // The marks change in one step of the document.
    EXPECT_EQ(project().revision(), revision + 1);
}

TEST_F(AnalysisSettingsWindowTest, CancelAndEscapeChangeNothing) {
    const std::vector<std::pair<std::string, std::function<void(AnalysisSettingsDialog*)>>> closings = {
        {"Cancel clicked", [](AnalysisSettingsDialog* dialog) { click(dialog->FindWindow(wxID_CANCEL)); }},
        {"Escape", [](AnalysisSettingsDialog*) { wxUIActionSimulator().Char(WXK_ESCAPE); }},
    };
    // Read once for both ways of closing: neither may change anything, so the second round starts
    // from the same state as the first.
    const PhotoList before = project().review_required_photos();
    const std::uint64_t revision = project().revision();
    const std::string settings_before = settings_text();
    for (const auto& [how, closing] : closings) {
        SCOPED_TRACE(how);
        // The init-capture gives the lambda a plain reference, since C++17 does not let it capture
        // a structured binding directly.
        with_dialog([&closing = closing](AnalysisSettingsDialog* dialog) {
            // These values would flag all five photos, so limits applied by mistake would show up
            // in the marks as well as in the settings.
            move(dialog->blur_slider(), 180);
            move(dialog->eye_slider(), 45);
            closing(dialog);
        });
        EXPECT_EQ(window->settings().analysis_limits(), AnalysisLimits{});
        EXPECT_EQ(settings_text(), settings_before);
        EXPECT_EQ(project().review_required_photos(), before);
        EXPECT_EQ(project().revision(), revision);
        EXPECT_EQ(status_changes, 0);
    }
}
