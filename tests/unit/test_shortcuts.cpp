/*
 * Checks the path from a shortcut file to an action: the reader turns JSON into ordered sections
 * of key texts and actions, and the manager turns the texts it knows into key codes with modifiers
 * and looks them up. Damaged input must cost only the part that is damaged and leave a log line.
 * The tests write small files into a scratch folder, and capture the log before reading, since the
 * messages come while the file is read. The last test covers the names shown to the user,
 * translated or made readable.
 */
#include <gtest/gtest.h>

#include <wx/defs.h>

#include "config/languages.h"
#include "controllers/shortcut_file.h"
#include "controllers/shortcuts_manager.h"
#include "model/app_config_manager.h"
#include "ui/shortcut_names.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

using orvanta::testing::LogCapture;
using orvanta::testing::TempDir;

// Returns the full path as a string, ready for the reader and the manager. The content is written
// byte for byte, so a test can store text that is not valid UTF-8.
std::string write_file(const TempDir& dir, const std::string& name, const std::string& content) {
    orvanta::testing::write_bytes(dir.path() / name, content);
    return dir.file(name);
}

// Short names for the modifier bits, which combine with `|`; no modifier is a value of its own and
// has to match as well.
constexpr int NONE = wxMOD_NONE;
constexpr int CTRL = wxMOD_CONTROL;
constexpr int SHIFT = wxMOD_SHIFT;
constexpr int ALT = wxMOD_ALT;

}  // namespace

TEST(ShortcutsManager, ShippedFileAnswersOnlyToExactModifiers) {
    const ShortcutsManager shortcuts;  // the shipped resources/shortcuts.json
    const struct {
        int key_code;
        int modifiers;
        // Empty when the chord has no action, which is also what the manager returns for it.
        std::string action;
    } cases[] = {
        {WXK_RIGHT, NONE, "action_next_photo"},
        {WXK_RIGHT, SHIFT, "action_pan_right"},
        {WXK_RIGHT, CTRL, ""},
        {WXK_LEFT, NONE, "action_prev_photo"},
        {WXK_LEFT, CTRL, ""},
        {'S', NONE, "action_select_photo"},
        {'S', SHIFT, ""},
        {'S', ALT, ""},
        {'S', CTRL, "save"},
        {'S', CTRL | SHIFT, "save_as"},
        {'S', CTRL | ALT, ""},
        {'S', CTRL | SHIFT | ALT, ""},
        {'s', NONE, ""},  // letters are known by their upper-case code
        {'D', NONE, "action_reject_photo"},
        {'G', NONE, "action_toggle_grid"},
        {'G', CTRL, ""},
        {'P', CTRL, "preview_selected"},
        {'P', NONE, ""},
        {'R', CTRL, "preview_rejected"},
        {'C', CTRL, "copy_photos"},
        {'C', CTRL | SHIFT, ""},
        {'N', CTRL, "new_project"},
        {'O', CTRL, "open_project"},
        {'Q', CTRL, ""},           // exit stays with the menu accelerator
        // Escape and Tab are compare's: outside it they go on to the window (a
        // stray Escape must not quit, Tab still moves the focus).
        {WXK_ESCAPE, NONE, "action_compare_close"},
        {WXK_TAB, NONE, "action_compare_switch"},
        {WXK_TAB, SHIFT, ""},
        {'C', NONE, "action_compare"},
        {'I', NONE, "action_face_overlay"},
        {'I', CTRL, ""},
        {WXK_F1, NONE, ""},
        // The loupe: "+" and "-" however the keyboard gives them.
        {'Z', NONE, "action_loupe"},
        {'Z', CTRL, "action_undo"},
        {'+', NONE, "action_loupe_in"},
        {'+', SHIFT, "action_loupe_in"},
        {'=', SHIFT, "action_loupe_in"},
        {'=', NONE, "action_loupe_in"},
        {'=', CTRL, ""},
        {WXK_NUMPAD_ADD, NONE, "action_loupe_in"},
        {'-', NONE, "action_loupe_out"},
        {WXK_NUMPAD_SUBTRACT, NONE, "action_loupe_out"},
        {'+', CTRL, ""},
        {WXK_UP, SHIFT, "action_pan_up"},
        {WXK_DOWN, SHIFT, "action_pan_down"},
        {WXK_LEFT, SHIFT, "action_pan_left"},
        {WXK_UP, NONE, ""},
    };
    // Modifiers are compared as a whole. Ctrl+S gives "save" and Ctrl+Shift+S gives "save_as", but
    // with Alt added neither answers; a looser test of single bits would fire one of them.
    for (const auto& c : cases) {
        EXPECT_EQ(shortcuts.get_action_for_key(c.key_code, c.modifiers), c.action)
            << "key " << c.key_code << " modifiers " << c.modifiers;
    }
    // Left out, the modifiers count as none.
    EXPECT_EQ(shortcuts.get_action_for_key('S'), "action_select_photo");
}

TEST(ShortcutsManager, UnderstandsAllTwentySixKeyTextsAndNothingElse) {
    const TempDir dir("shortcuts");
    std::string content = "{\"all\": {";
    // The action repeats the key text, so every key has a different answer: "S" becomes "do S".
    // Two texts that led to the same chord would overwrite each other and fail below. The trailing
    // comma is fine because more entries follow.
    for (const auto& [text, chord] : ShortcutsManager::KEY_MAP) content += "\"" + text + "\": \"do " + text + "\",";
    // Three texts the manager must not take: a mouse button, a known chord in the wrong case, and
    // a chord that is not in the map.
    content += "\"Left Click\": \"action_select_photo\", \"ctrl+s\": \"lower\", \"Ctrl+Q\": \"exit\"}}";
    const ShortcutsManager shortcuts(write_file(dir, "all.json", content));
    EXPECT_EQ(ShortcutsManager::KEY_MAP.size(), 26u);
    for (const auto& [text, chord] : ShortcutsManager::KEY_MAP) {
        EXPECT_EQ(shortcuts.get_action_for_key(chord.key_code, chord.modifiers), "do " + text);
    }
    EXPECT_EQ(shortcuts.get_action_for_key('Q', CTRL), "");
}

TEST(ShortcutsManager, LaterEntryOfARepeatedKeyWinsAndIsLogged) {
    const TempDir dir("shortcuts");
    // Has to exist before the manager, whose constructor reads the file and logs the repeats.
    LogCapture log_lines;
    // "S" is repeated across two sections and "D" within one, and in both cases the later entry
    // has to win.
    const ShortcutsManager shortcuts(write_file(dir, "repeated.json", R"({
        "navigation": {"Right Arrow": "action_next_photo", "S": "first"},
        "triage": {"S": "action_select_photo", "D": "dup", "D": "action_reject_photo"}
    })"));
    EXPECT_EQ(shortcuts.get_action_for_key('S'), "action_select_photo");
    EXPECT_EQ(shortcuts.get_action_for_key('D'), "action_reject_photo");
    EXPECT_EQ(shortcuts.get_action_for_key(WXK_RIGHT), "action_next_photo");
    EXPECT_TRUE(log_lines.contains("\"S\" is assigned more than once"));
    EXPECT_TRUE(log_lines.contains("\"action_select_photo\" (section \"triage\") replaces \"first\""));
}

TEST(ShortcutFile, DamagedFilesGiveWhatIsUsableAndALogLine) {
    const TempDir dir("shortcuts");
    const struct {
        std::string name;
        std::string content;  // empty: the file does not exist
        // How many sections the reader keeps. A file that cannot be parsed, or whose top level is
        // not an object, gives 0; a section with bad entries still counts.
        std::size_t sections;
        std::string logged;
        // The answer of a manager built on the same file. It is empty where "S" was lost, and
        // building the manager must not throw.
        std::string action_for_s;
    } cases[] = {
        {"missing.json", "", 0, "Shortcut file not found", ""},
        {"malformed.json", "{\"triage\": {\"S\": \"action_select_photo\"", 0, "Failed to read the shortcut file", ""},
        {"not_utf8.json", "{\"triage\": {\"S\": \"\xff\"}}", 0, "Failed to read the shortcut file", ""},
        {"array.json", "[{\"S\": \"action_select_photo\"}]", 0, "does not hold a JSON object", ""},
        {"string.json", "\"S\"", 0, "does not hold a JSON object", ""},
        {"section.json", "{\"broken\": [\"S\"], \"triage\": {\"S\": \"action_select_photo\"}}", 1,
         "Skipping section \"broken\"", "action_select_photo"},
        {"action.json", "{\"triage\": {\"S\": 5, \"D\": null, \"G\": \"action_toggle_grid\"}}", 1,
         "Skipping shortcut \"S\" in section \"triage\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.content.empty() ? dir.file(c.name) : write_file(dir, c.name, c.content);
        // Made anew for each case, so that a message from an earlier file cannot satisfy this one.
        LogCapture log_lines;
        EXPECT_EQ(read_shortcut_file(path).size(), c.sections);
        EXPECT_TRUE(log_lines.contains(c.logged));
        const ShortcutsManager shortcuts(path);
        EXPECT_EQ(shortcuts.get_action_for_key('S'), c.action_for_s);
    }
    // The file is still there from the loop. Its entries for "S" (a number) and "D" (null) are
    // dropped one by one, and "G" after them is kept.
    const auto sections = read_shortcut_file(dir.file("action.json"));
    ASSERT_EQ(sections.size(), 1u);
    ASSERT_EQ(sections[0].shortcuts.size(), 1u);
    EXPECT_EQ(sections[0].shortcuts[0].key_text, "G");
}

TEST(ShortcutFile, KeepsFileOrderAndUnknownKeyTexts) {
    const TempDir dir("shortcuts");
    // Neither the sections nor the keys are in alphabetical order: sorted, "alpha" would come
    // before "zeta" and "A" before "Ctrl+Shift+S". A reader that stored them in a sorted map would
    // fail.
    const auto sections = read_shortcut_file(write_file(dir, "order.json", R"({
        "zeta": {"Z": "last_letter", "Left Click": "action_select_photo"},
        "alpha": {"Ctrl+Shift+S": "save_as", "A": "first_letter"}
    })"));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].name, "zeta");
    EXPECT_EQ(sections[1].name, "alpha");
    ASSERT_EQ(sections[0].shortcuts.size(), 2u);
    // The reader passes on key texts that the manager does not know; leaving them out is up to the
    // manager.
    EXPECT_EQ(sections[0].shortcuts[1].key_text, "Left Click");
    EXPECT_EQ(sections[1].shortcuts[0].key_text, "Ctrl+Shift+S");
    EXPECT_EQ(sections[1].shortcuts[1].action, "first_letter");
}

TEST(ShortcutNames, TranslatedReadableAndAsWritten) {
    const TempDir dir("shortcuts");
    // The settings live in the scratch folder, so changing the language here does not touch a real
    // configuration.
    AppConfigManager settings(dir.file("config.json"));
    Languages languages(settings);
    const struct {
        std::string lang;
        std::string name;
        // A name with a translation is shown exactly as translated. One without has its
        // underscores turned into spaces and its words capitalised, the rest in lower case. A
        // letter after a digit counts as a word start, so "photo2x_zoom" gives "Photo2X Zoom".
        // Spaces are not merged: "  __x" keeps two and gains two.
        std::string shown;
    } cases[] = {
        {"en", "navigation", "Navigation"},
        {"ka", "navigation", "ಸಂಚರಣೆ"},
        {"en", "view_shortcuts", "View"},
        {"en", "project", "Project"},
        {"ka", "project", "ಪ್ರಾಜೆಕ್ಟ್"},
        {"en", "new_project", "&New Project"},    // the mnemonic ampersand stays
        {"en", "copy_photos", "📋 Copy Photos"},  // and so does the symbol
        {"ka", "copy_photos", "📋 ಫೋಟೋಗಳನ್ನು ನಕಲಿಸಿ"},
        {"en", "custom_section", "Custom Section"},
        {"ka", "custom_section", "Custom Section"},
        {"en", "SHOUTED_name", "Shouted Name"},
        {"en", "photo2x_zoom", "Photo2X Zoom"},
        {"en", "  __x", "    X"},
        {"en", "wörld_café", "Wörld Café"},
        {"en", "", ""},
    };
    for (const auto& c : cases) {
        // Set for every case, because the table switches back and forth between the languages.
        languages.set_language(c.lang);
        EXPECT_EQ(shortcut_display_name(languages, c.name), c.shown) << c.lang << " " << c.name;
    }
}
