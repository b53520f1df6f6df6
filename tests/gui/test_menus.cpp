/*
 * Checks the menu bar against tables of expected identifiers, texts and accelerators, and checks
 * that each command tested publishes the right event. Each test builds a frame from a JSON
 * settings text, attaches a recorder to the shared event bus, triggers items and compares the
 * recorded topics exactly, so an extra event fails as surely as a missing one. Commands sent
 * through the frame are handled before the call returns and are checked at once, while key presses
 * and widget clicks need the event loop pumped. Some tests also subscribe handlers of their own to
 * see what was already stored at the moment of publication.
 */
#include <gtest/gtest.h>

#include <memory>

#include <dlfcn.h>

#include <wx/accel.h>
#include <wx/uiaction.h>

#include "gui_test_support.h"
#include "menu_test_support.h"
#include "ui/menu_ids.h"
#include "ui/menus/file_menu.h"
#include "ui/menus/language_menu.h"
#include "ui/menus/view_menu.h"

using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

// The order is that of the menu bar, and expect_labels relies on it by number: 1 is edit, 3 is
// tools and 6 is help. A new menu means changing this list, the loop count and those numbers
// together.
const char* const TITLE_KEYS[] = {"file", "edit", "view", "tools", "language", "theme", "help"};

// An empty accelerator means the item must have none, which is checked as well. The accelerator is
// written in its untranslated form, so one text serves both languages.
struct ItemCase {
    wxWindowID id;
    std::string label_key;
    std::string accelerator;
};

// Covers items at the top level and inside submenus, since they are looked up by identifier over
// the whole bar. Recent projects are left out because their texts come from the settings and not
// from a translation key.
const std::vector<ItemCase>& all_items() {
    static const std::vector<ItemCase> items = {
        {MenuIDs::new_project, "new_project", "Ctrl+N"},
        {MenuIDs::open_project, "open_project", "Ctrl+O"},
        {MenuIDs::save, "save", "Ctrl+S"},
        {MenuIDs::save_as, "save_as", "Ctrl+Shift+S"},
        {MenuIDs::exit, "exit", "Ctrl+Q"},
        {MenuIDs::undo, "undo", "Ctrl+Z"},
        {MenuIDs::redo, "redo", "Ctrl+Shift+Z"},
        {MenuIDs::reset, "reset", ""},
        {MenuIDs::select_checked, "select_checked", ""},
        {MenuIDs::reject_checked, "reject_checked", ""},
        {MenuIDs::remove_from_album, "grid_remove_from_album", ""},
        {MenuIDs::clean_missing, "clean_missing", ""},
        {MenuIDs::analyze_photos, "analyze_photos", ""},
        {MenuIDs::reset_analysis, "reset_analysis", ""},
        {MenuIDs::analysis_settings, "analysis_settings", ""},
        {MenuIDs::write_sidecars, "write_sidecars", ""},
        {MenuIDs::loupe, "action_loupe", ""},
        {MenuIDs::compare, "action_compare", ""},
        {MenuIDs::mouse_select_reject, "enable_mouse_select_reject", ""},
        {MenuIDs::mouse_navigation, "enable_mouse_navigation", ""},
        {MenuIDs::mouse_zoom, "enable_mouse_zoom", ""},
        {MenuIDs::lang_en, "english", ""},
        {MenuIDs::lang_ka, "kannada", ""},
        {MenuIDs::theme_system, "system_default", ""},
        {MenuIDs::theme_dark, "dark", ""},
        {MenuIDs::theme_light, "light", ""},
        {MenuIDs::shortcuts, "show_shortcuts", "F1"},
        {MenuIDs::about, "about", ""},
    };
    return items;
}

// Converts to UTF-8 whatever the locale, so that Kannada texts compare byte for byte with the
// literals and with get_text.
std::string utf8(const wxString& text) { return text.utf8_string(); }

// Each item of `menu` by position: its identifier, "-" for a separator, or
// "sub:<title>" for a submenu.
std::vector<std::string> layout_of(wxMenu* menu) {
    std::vector<std::string> result;
    for (wxMenuItem* item : menu->GetMenuItems()) {
        // Only the submenu's title is recorded, not its contents, so a layout stays a flat list
        // with one entry per position.
        if (item->IsSeparator()) result.push_back("-");
        else if (item->IsSubMenu()) result.push_back("sub:" + utf8(item->GetItemLabel()));
        else result.push_back(std::to_string(item->GetId()));
    }
    return result;
}

// Gives an identifier the same text form as layout_of, so expected and actual layouts can be
// compared as lists of strings.
std::string id(wxWindowID value) { return std::to_string(value); }

// Chooses a menu item as a click does: GTK activates the item's own widget, and
// the toolkit decides from there whether a command reaches the program.
void click_item(MenuBar* bar, wxWindowID item_id) {
    using Activate = void (*)(void*);
    // The function is looked up by name among the libraries already loaded, so no GTK headers are
    // needed. The lookup happens once, and a null result means the toolkit runs on something other
    // than GTK.
    static const auto activate = reinterpret_cast<Activate>(dlsym(RTLD_DEFAULT, "gtk_menu_item_activate"));
    // A fatal assertion leaves only this function; the calling test carries on and fails at its
    // own checks.
    ASSERT_NE(activate, nullptr) << "not running on GTK";
    wxMenuItem* item = bar->FindItem(item_id);
    ASSERT_NE(item, nullptr);
    activate(item->GetMenuItem());
    pump_for(50ms);
}

// Checks every menu title, the listed items and the layouts in one language. It can be called
// repeatedly on the same bar, which is how a language switch is tested.
void expect_labels(MenuBar* bar, const std::string& lang) {
    SCOPED_TRACE(lang);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(utf8(bar->GetMenuLabel(i)), get_text(lang, TITLE_KEYS[i]));
    for (const ItemCase& c : all_items()) {
        SCOPED_TRACE(c.label_key);
        wxMenuItem* item = bar->FindItem(c.id);
        ASSERT_NE(item, nullptr);
        const std::string text = get_text(lang, c.label_key);
        // An accelerator follows the text after a tab, as in "&New Project", a tab, then "Ctrl+N".
        // Without one there must be no trailing tab.
        EXPECT_EQ(utf8(item->GetItemLabel()), c.accelerator.empty() ? text : text + "\t" + c.accelerator);
        // GetAccel hands over a new object that the caller must delete, or null if the item has no
        // accelerator; null is compared as an empty string.
        std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
        EXPECT_EQ(accel ? utf8(accel->ToRawString()) : std::string(), c.accelerator);
    }
    // The stock wx identifiers are spelled out here, so the File items must carry exactly those
    // and not just identifiers that are unique.
    EXPECT_EQ(layout_of(bar->file_menu),
              (std::vector<std::string>{id(wxID_NEW), id(wxID_OPEN), "sub:" + get_text(lang, "open_recent"), "-",
                                        id(wxID_SAVE), id(wxID_SAVEAS), "-", id(wxID_EXIT)}));
    EXPECT_EQ(layout_of(bar->GetMenu(1)),
              (std::vector<std::string>{id(MenuIDs::undo), id(MenuIDs::redo), "-", id(MenuIDs::reset), "-",
                                        id(MenuIDs::select_checked),
                                        id(MenuIDs::reject_checked), "-", id(MenuIDs::remove_from_album), "-",
                                        id(MenuIDs::clean_missing)}));
    // The mouse switches inside the submenu do not appear here; the item table above covers them.
    EXPECT_EQ(layout_of(bar->view_menu), (std::vector<std::string>{id(MenuIDs::loupe), id(MenuIDs::compare), "-",
                                                                    "sub:" + get_text(lang, "mouse_controls")}));
    EXPECT_EQ(layout_of(bar->GetMenu(3)), (std::vector<std::string>{id(MenuIDs::analyze_photos),
                                                                     id(MenuIDs::reset_analysis), "-",
                                                                     id(MenuIDs::analysis_settings), "-",
                                                                     id(MenuIDs::write_sidecars)}));
    EXPECT_EQ(layout_of(bar->GetMenu(6)),
              (std::vector<std::string>{id(wxID_HELP_CONTENTS), "-", id(wxID_ABOUT)}));
}

class MenusTest : public FreshBusTest {};

}  // namespace

TEST_F(MenusTest, LabelsAndAcceleratorsInBothLanguagesAndAfterASwitch) {
    MenuFrame menus(R"({"language": "en"})");
    MenuTopicRecorder recorder;
    expect_labels(menus.bar, "en");
    // The literal texts add to expect_labels, which takes its expectations from get_text and could
    // still agree with the menu if a translation were missing.
    EXPECT_EQ(utf8(menus.bar->GetMenuLabel(0)), "&File");
    EXPECT_EQ(utf8(menus.bar->FindItem(wxID_NEW)->GetItemLabel()), "&New Project\tCtrl+N");
    EXPECT_EQ(utf8(menus.bar->GetMenuLabel(4)), "Language");
    EXPECT_EQ(utf8(menus.bar->FindItem(wxID_HELP_CONTENTS)->GetItemLabel()), "View &Shortcuts\tF1");

    ASSERT_TRUE(menus.frame->ProcessCommand(MenuIDs::lang_ka));
    EXPECT_EQ(recorder.topics, (std::vector<PublishedTopic>{{"language.changed", "ka", {}}}));
    EXPECT_EQ(menus.settings.get("language"), "ka");
    EXPECT_TRUE(menus.bar->IsChecked(MenuIDs::lang_ka));
    expect_labels(menus.bar, "ka");
    EXPECT_EQ(utf8(menus.bar->GetMenuLabel(0)), "ಫೈಲ್");
    EXPECT_EQ(utf8(menus.bar->FindItem(wxID_NEW)->GetItemLabel()), "ಹೊಸ ಪ್ರಾಜೆಕ್ಟ್\tCtrl+N");
    save_screenshot(menus.frame, "menubar_ka");

    // The accelerators still answer to the keyboard after the switch.
    recorder.topics.clear();
    press_key(menus.frame, 'S', wxMOD_CONTROL);
    // The first key is awaited before the second is pressed, which fixes the order of the two
    // topics. The exact comparison below also shows that Ctrl+Shift+S does not set off the plain
    // save as well.
    ASSERT_TRUE(pump_until([&] { return !recorder.topics.empty(); }, 3000ms));
    press_key(menus.frame, 'S', wxMOD_CONTROL | wxMOD_SHIFT);
    ASSERT_TRUE(pump_until([&] { return recorder.topics.size() >= 2; }, 3000ms));
    EXPECT_EQ(recorder.topics, (std::vector<PublishedTopic>{{"file.save", "", {}}, {"file.save_as", "", {}}}));

    ASSERT_TRUE(menus.frame->ProcessCommand(MenuIDs::lang_en));
    expect_labels(menus.bar, "en");
    EXPECT_EQ(menus.settings.get("language"), "en");
}

TEST_F(MenusTest, OpenRecentIsNumberedPublishesItsPathsAndIsRebuiltOnALanguageChange) {
    MenuFrame menus(R"({"recent_projects": ["/photos/newest.json", "/photos/Tom & Jerry/middle.json",
                                             "/photos/oldest.json"]})");
    MenuTopicRecorder recorder;
    // Reads the submenu afresh on every call, so it stays usable after the entries are replaced.
    // GetItemLabelText strips mnemonics, so "Tom & Jerry" comes back whole only if the menu
    // escaped its ampersand.
    auto entries = [&] {
        std::vector<std::string> labels;
        for (wxMenuItem* item : menus.bar->file_menu->recent_menu()->GetMenuItems()) {
            labels.push_back(utf8(item->GetItemLabelText()));
        }
        return labels;
    };
    EXPECT_EQ(entries(), (std::vector<std::string>{"1. /photos/newest.json", "2. /photos/Tom & Jerry/middle.json",
                                                   "3. /photos/oldest.json"}));
    wxMenuItem* second = menus.bar->file_menu->recent_menu()->FindItemByPosition(1);
    // The number is kept rather than the pointer, because the language change replaces the entries
    // and the old item must not be used after that.
    const wxWindowID old_id = second->GetId();
    ASSERT_TRUE(menus.frame->ProcessCommand(second));
    EXPECT_EQ(recorder.topics, (std::vector<PublishedTopic>{{"file.open", "/photos/Tom & Jerry/middle.json", {}}}));

    // Paths opened during the run appear at the next language change.
    menus.settings.add_recent_project("/photos/opened_now.json");
    recorder.topics.clear();
    ASSERT_TRUE(menus.frame->ProcessCommand(MenuIDs::lang_ka));
    EXPECT_EQ(entries().size(), 4u);
    // The new path goes to the front and pushes the others down, so the three earlier entries are
    // now numbered 2 to 4.
    EXPECT_EQ(entries().front(), "1. /photos/opened_now.json");
    EXPECT_EQ(utf8(menus.bar->file_menu->FindItemByPosition(2)->GetItemLabel()), get_text("ka", "open_recent"));
    // Position 3 is the fourth and last entry, which is now oldest.json.
    ASSERT_TRUE(menus.frame->ProcessCommand(menus.bar->file_menu->recent_menu()->FindItemByPosition(3)));
    // The replaced entries publish nothing any more.
    wxCommandEvent stale(wxEVT_MENU, old_id);
    // This holds only if the rebuilt entries do not take over the old identifier; one that reused
    // it would publish a third topic below.
    menus.frame->ProcessWindowEvent(stale);
    EXPECT_EQ(recorder.topics, (std::vector<PublishedTopic>{{"language.changed", "ka", {}},
                                                            {"file.open", "/photos/oldest.json", {}}}));
}

TEST_F(MenusTest, AnEmptyRecentListLeavesOpenRecentEmpty) {
    MenuFrame menus(R"({"recent_projects": []})");
    // No placeholder entry is expected either, not even a disabled one.
    EXPECT_EQ(menus.bar->file_menu->recent_menu()->GetMenuItemCount(), 0u);
}

TEST_F(MenusTest, MouseControlToggleIsStoredThenPublished) {
    MenuFrame menus(R"({"mouse_controls": {"navigation": false}})");
    MenuTopicRecorder recorder;
    bool stored_before_published = false;
    EventSubscriptions check;
    // Runs at the moment of publication, so the flag becomes true only if the settings already
    // hold zoom as off by then.
    check += AppEventSubscriptions::view_mouse_control_toggle(
        [&](const MouseControlPayload&) { stored_before_published = !menus.settings.mouse_control_enabled("zoom"); });

    // Absent flags count as on; only an explicit false unchecks.
    EXPECT_TRUE(menus.bar->IsChecked(MenuIDs::mouse_select_reject));
    EXPECT_FALSE(menus.bar->IsChecked(MenuIDs::mouse_navigation));
    EXPECT_TRUE(menus.bar->IsChecked(MenuIDs::mouse_zoom));

    ASSERT_TRUE(menus.frame->ProcessCommand(MenuIDs::mouse_zoom));
    EXPECT_FALSE(menus.bar->IsChecked(MenuIDs::mouse_zoom));
    // Only the key that was toggled is added. The select and reject switch was absent from the
    // settings and stays absent, although its item shows as on.
    EXPECT_EQ(menus.settings.get("mouse_controls"), (OrderedJson{{"navigation", false}, {"zoom", false}}));
    EXPECT_TRUE(stored_before_published);
    ASSERT_TRUE(menus.frame->ProcessCommand(MenuIDs::mouse_navigation));
    EXPECT_EQ(menus.settings.get("mouse_controls"), (OrderedJson{{"navigation", true}, {"zoom", false}}));
    EXPECT_EQ(recorder.topics, (std::vector<PublishedTopic>{{"mouse_controls.changed", "zoom=0", {}},
                                                            {"mouse_controls.changed", "navigation=1", {}}}));
}

// A missing or unknown value falls back to the system theme and to English. Matching is exact:
// "Dark" with a capital is unknown, and so is "kn", because the code used for Kannada here is
// "ka".
TEST_F(MenusTest, ThemeAndLanguageMarksFollowTheSettings) {
    const struct {
        std::string settings;
        wxWindowID theme;
        wxWindowID language;
    } cases[] = {
        {R"({})", MenuIDs::theme_system, MenuIDs::lang_en},
        {R"({"theme": "system", "language": "en"})", MenuIDs::theme_system, MenuIDs::lang_en},
        {R"({"theme": "dark", "language": "ka"})", MenuIDs::theme_dark, MenuIDs::lang_ka},
        {R"({"theme": "light"})", MenuIDs::theme_light, MenuIDs::lang_en},
        {R"({"theme": "Dark", "language": "kn"})", MenuIDs::theme_system, MenuIDs::lang_en},
        {R"({"theme": "solarized", "language": "fr"})", MenuIDs::theme_system, MenuIDs::lang_en},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        MenuFrame menus(c.settings);
        for (wxWindowID theme : {MenuIDs::theme_system, MenuIDs::theme_dark, MenuIDs::theme_light}) {
            // Comparing each item with the expected one proves both that the right item is marked
            // and that its neighbours are not.
            EXPECT_EQ(menus.bar->IsChecked(theme), theme == c.theme);
        }
        for (wxWindowID language : {MenuIDs::lang_en, MenuIDs::lang_ka}) {
            EXPECT_EQ(menus.bar->IsChecked(language), language == c.language);
        }
        // Empties the bus at the end of each round, so the next frame starts without handlers left
        // by this one.
        EventBus::instance().clear();
    }
}

TEST_F(MenusTest, ThemeAndLanguageChoicesAreStoredThenPublished) {
    MenuFrame menus(R"({"theme": "system", "language": "en"})");
    MenuTopicRecorder recorder;
    std::vector<std::string> stored_at_publication;
    EventSubscriptions check;
    // These handlers copy the stored value while the event is being published. If the menu
    // published first and stored afterwards, the list would lag behind by one choice.
    check += AppEventSubscriptions::theme_changed(
        [&](const ThemePayload&) { stored_at_publication.push_back(menus.settings.configured_theme()); });
    check += AppEventSubscriptions::language_changed(
        [&](const LangPayload&) { stored_at_publication.push_back(menus.settings.language()); });

    ASSERT_TRUE(menus.frame->ProcessCommand(MenuIDs::theme_dark));
    EXPECT_TRUE(menus.bar->IsChecked(MenuIDs::theme_dark));
    ASSERT_TRUE(menus.frame->ProcessCommand(MenuIDs::theme_system));
    ASSERT_TRUE(menus.frame->ProcessCommand(MenuIDs::lang_ka));
    // Choosing the current language again still announces it, as a click on the marked item does.
    ASSERT_TRUE(menus.bar->language_menu->SendEvent(MenuIDs::lang_ka, 1));
    EXPECT_EQ(recorder.topics, (std::vector<PublishedTopic>{{"theme.changed", "dark", {}},
                                                            {"theme.changed", "system", {}},
                                                            {"language.changed", "ka", {}},
                                                            {"language.changed", "ka", {}}}));
    EXPECT_EQ(stored_at_publication, (std::vector<std::string>{"dark", "system", "ka", "ka"}));
    EXPECT_EQ(menus.settings.get("theme"), "system");
}

// Goes through the GTK widget instead of ProcessCommand, as the toolkit itself may swallow a click
// on an item that is already marked.
TEST_F(MenusTest, ChoosingTheMarkedLanguageOrThemeAgainStillAnnouncesIt) {
    MenuFrame menus(R"({"theme": "dark", "language": "en"})");
    MenuTopicRecorder recorder;
    const std::vector<wxWindowID> languages = {MenuIDs::lang_en, MenuIDs::lang_ka};
    const std::vector<wxWindowID> themes = {MenuIDs::theme_system, MenuIDs::theme_dark, MenuIDs::theme_light};
    // The order matters, since each click starts from the marks left by the one before: Kannada is
    // first a change and then a repeat, and so is the light theme. The groups are references to
    // the two lists above, which outlive the loop.
    const struct {
        wxWindowID item;
        PublishedTopic published;
        const std::vector<wxWindowID>& group;
    } clicks[] = {
        {MenuIDs::lang_en, {"language.changed", "en", {}}, languages},  // marked already
        {MenuIDs::theme_dark, {"theme.changed", "dark", {}}, themes},   // marked already
        {MenuIDs::lang_ka, {"language.changed", "ka", {}}, languages},  // another one
        {MenuIDs::lang_ka, {"language.changed", "ka", {}}, languages},  // and again
        {MenuIDs::theme_light, {"theme.changed", "light", {}}, themes},
        {MenuIDs::theme_light, {"theme.changed", "light", {}}, themes},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.published.topic + " " + click.published.value);
        recorder.topics.clear();
        click_item(menus.bar, click.item);
        // Exactly one topic is allowed per click, so an item that loses its mark must not announce
        // itself too.
        EXPECT_EQ(recorder.topics, std::vector<PublishedTopic>{click.published});
        // Exactly the chosen item of its group stays marked.
        for (wxWindowID other : click.group)
            EXPECT_EQ(menus.bar->IsChecked(other), other == click.item) << other;
    }
    EXPECT_EQ(menus.settings.language(), "ka");
    EXPECT_EQ(menus.settings.configured_theme(), "light");
}

TEST_F(MenusTest, EveryCommandItemPublishesItsTopic) {
    // Collects calls from the photo sources and from one subscriber in a single list, which makes
    // their relative order visible.
    std::vector<std::string> calls;
    MenuPhotoSources sources;
    sources.viewable_photos = [&] {
        calls.push_back("viewable");
        return PhotoList{"/src/b.jpg", "/src/a.jpg"};
    };
    sources.checked_photos = [&] {
        calls.push_back("checked");
        return PhotoList{"/src/c.png"};
    };
    sources.clear_checks = [&] { calls.push_back("clear"); };
    MenuFrame menus("{}", sources);
    MenuTopicRecorder recorder;
    EventSubscriptions order;
    // Only the select command has this extra subscriber, so "published" appears just once in the
    // expected calls.
    order += AppEventSubscriptions::edit_select_checked([&](const PhotosPayload&) { calls.push_back("published"); });
    bool close_requested = false;
    menus.frame->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        close_requested = true;
        // The veto keeps the frame alive, so that closing can be tried a second time from the
        // keyboard.
        event.Veto();
    });

    const PhotoList checked = {"/src/c.png"};
    const std::vector<std::pair<wxWindowID, PublishedTopic>> cases = {
        {wxID_NEW, {"file.new", "", {}}},
        {wxID_OPEN, {"file.open", "<none>", {}}},
        {wxID_SAVE, {"file.save", "", {}}},
        {wxID_SAVEAS, {"file.save_as", "", {}}},
        {MenuIDs::reset, {"edit.reset", "", {}}},
        {MenuIDs::select_checked, {"edit.select_checked", "", checked}},
        {MenuIDs::reject_checked, {"edit.reject_checked", "", checked}},
        {MenuIDs::remove_from_album, {"grid.remove_checked", "", checked}},
        {MenuIDs::clean_missing, {"edit.clean_missing", "", {}}},
        {MenuIDs::analyze_photos, {"tools.analyze", "", {"/src/b.jpg", "/src/a.jpg"}}},
        {MenuIDs::reset_analysis, {"tools.reset_analysis", "", {}}},
        {MenuIDs::analysis_settings, {"tools.analysis_settings", "", {}}},
        {MenuIDs::write_sidecars, {"tools.write_sidecars", "", {}}},
        {MenuIDs::loupe, {"view.loupe", "", {}}},
        {MenuIDs::compare, {"view.compare", "", {}}},
        {wxID_ABOUT, {"help.show_about", "", {}}},
    };
    for (const auto& [item, expected] : cases) {
        SCOPED_TRACE(expected.topic);
        recorder.topics.clear();
        ASSERT_TRUE(menus.frame->ProcessCommand(item));
        EXPECT_EQ(recorder.topics, std::vector<PublishedTopic>{expected});
    }
    // The checked photos are sent first and the checks cleared after, as the grid's own menu does.
    EXPECT_EQ(calls, (std::vector<std::string>{"checked", "published", "clear", "checked", "clear", "checked",
                                               "clear", "viewable"}));

    recorder.topics.clear();
    ASSERT_TRUE(menus.frame->ProcessCommand(wxID_EXIT));
    EXPECT_TRUE(close_requested);
    // Reset so that the key press has to cause a close request of its own.
    close_requested = false;
    press_key(menus.frame, 'Q', wxMOD_CONTROL);
    EXPECT_TRUE(pump_until([&] { return close_requested; }, 3000ms));
    // Leaving is only a close request to the frame; neither way of asking publishes a topic.
    EXPECT_TRUE(recorder.topics.empty());
}

TEST_F(MenusTest, WithoutPhotoSourcesTheCommandsSendEmptyLists) {
    MenuFrame menus("{}");
    MenuTopicRecorder recorder;
    // One item is taken for each photo source, checked and viewable. With no source set, the
    // command must still be handled and published, carrying an empty list.
    for (wxWindowID item : {MenuIDs::select_checked, MenuIDs::analyze_photos}) {
        ASSERT_TRUE(menus.frame->ProcessCommand(item));
    }
    EXPECT_EQ(recorder.topics, (std::vector<PublishedTopic>{{"edit.select_checked", "", {}},
                                                            {"tools.analyze", "", {}}}));
}
