/*
 * Checks the table of English and Kannada texts and the two ways of reading it: get_text() with an
 * explicit language code, and a Languages object that takes its code from the settings. Several
 * tests walk translation_rows() and hold each row to rules about braces, symbols, blanks and
 * script, with the exceptions listed by key. Adding or rewording a text can therefore mean
 * changing those lists as well as the table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <wx/string.h>

#include "config/languages.h"
#include "config/translations_table.h"
#include "model/app_config_manager.h"

using namespace orvanta;

namespace {

// The zero-width non-joiner takes three bytes in UTF-8, so it is a string and not a char, and a
// position after it must move by its size().
const std::string ZWNJ = "\u200c";

std::string text(const std::string& lang, const std::string& key) { return get_text(lang, key); }

// Nothing here creates the folder in this path, so a manager built on it finds no file and the
// language test starts from the default.
std::string missing_settings_path() {
    return (std::filesystem::temp_directory_path() / "orvanta_no_such_dir" / "config.json").string();
}

}  // namespace

// The count is exact, so adding or removing a text means changing the number here and in the
// test's name. The first and last keys pin the ends of the order.
TEST(Translations, BothLanguagesHoldThe216KeysInOneOrder) {
    const auto& rows = translation_rows();
    EXPECT_EQ(rows.size(), 216u);
    std::set<std::string> keys;
    for (const auto& row : rows) {
        EXPECT_TRUE(keys.insert(row.key).second) << "repeated key " << row.key;
        EXPECT_FALSE(row.en.empty()) << row.key;
        EXPECT_FALSE(row.ka.empty()) << row.key;
    }
    EXPECT_EQ(translation_keys().front(), "window_title");
    EXPECT_EQ(translation_keys().back(), "analysis_dismiss");
    EXPECT_EQ(text("en", "mode_preview_review"), "Mode: Previewing Review Required");
    EXPECT_EQ(text("en", "raw_jpeg_pair"), "RAW+JPEG");
}

// The lists of keys work in both directions: a listed key must show the trait, and a key that is
// not listed must lack it.
TEST(Translations, TextsKeepTheRulesCallersRelyOn) {
    // An ampersand marks the access key in a wxWidgets menu label, as in "&File". Only English
    // texts may carry one; the loop below refuses it in Kannada.
    const std::set<std::string> mnemonic = {"file", "new_project", "open_project", "open_recent", "save",
                                            "save_as", "exit", "edit", "undo", "redo", "reset", "view", "tools", "help",
                                            "show_shortcuts"};
    const std::set<std::string> trailing_blank = {"photo_status_label", "photo_info_label", "folder_info_label",
                                                  "loupe_scale_label", "review_label"};
    const std::set<std::string> with_zwnj = {"show_shortcuts", "directories", "albums_for_photo", "shortcut",
                                             "grid_remove_from_album", "write_sidecars", "sidecars_question",
                                             "sidecars_written", "sidecars_failed", "settings_damaged_title",
                                             "settings_damaged_kept", "settings_damaged_not_kept", "xmp_keywords"};
    // A key left out here counts as having no placeholders. Both languages must have the same
    // number, since a caller passes one list of values whatever the language.
    const std::map<std::string, int> placeholders = {
        {"photo_count", 2},         {"batch_select_done", 1},          {"batch_reject_done", 1},
        {"save_failed_message", 2}, {"save_failed_close_question", 2}, {"open_failed_message", 2},
        {"recent_missing_message", 1}, {"recovery_question", 1}, {"copy_count_message", 1},
        {"copy_failed_message", 2}, {"copy_already_there_message", 1}, {"copy_without_decision_message", 1},
        {"copy_error_overlap", 2},
        {"review_blurry", 2}, {"review_focus_missed", 2}, {"overlay_focus_missed", 2}, {"review_eyes_closed", 2}, {"overlay_sharpness", 2}, {"overlay_faces", 1}, {"limit_count", 2}, {"flagged_for_review", 1},
        {"sidecars_question", 1}, {"sidecars_written", 1}, {"sidecars_failed", 3},
        {"settings_damaged_kept", 3}, {"settings_damaged_not_kept", 3},
        {"open_elsewhere_message", 2}, {"lock_owner", 3}, {"read_only_reason", 1}, {"open_elsewhere_reason", 1},
        {"read_only_notice", 2}, {"window_title_read_only", 1}, {"changed_outside_message", 2},
        {"analysis_starting", 1}, {"analysis_progress", 2}, {"analysis_cancelled", 1}, {"analysis_found", 1},
        {"xmp_rating", 1}, {"xmp_label", 1}, {"xmp_keywords", 1}};
    const std::map<std::string, std::pair<std::string, bool>> symbols = {
        // key -> symbol, true when it stands before the word
        {"source", {"📁", true}},     {"destination", {"📁", true}}, {"select", {"✓", true}},
        {"reject", {"✗", true}},      {"next", {"▶", false}},        {"prev", {"◀", true}},
        {"fullscreen", {"⛶", true}}, {"copy_photos", {"📋", true}},  {"skip_folder", {"⊗", true}}};
    // Counts matches that do not overlap by resuming the search just past the last one. The
    // searched text must not be empty, or the position would never move on.
    auto count = [](const std::string& s, const std::string& what) {
        int n = 0;
        for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
        return n;
    };
    for (const auto& row : translation_rows()) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(row.ka.find('&'), std::string::npos);
        EXPECT_EQ(row.en.find('&') != std::string::npos, mnemonic.count(row.key) > 0);
        for (const std::string* t : {&row.en, &row.ka}) {
            const int expected = placeholders.count(row.key) ? placeholders.at(row.key) : 0;
            // Equal counts of "{}", "{" and "}" mean that each brace belongs to an empty pair. A
            // text with "{0}" would give 0, 1 and 1 and fail.
            EXPECT_EQ(count(*t, "{}"), expected);
            EXPECT_EQ(count(*t, "{"), expected);
            EXPECT_EQ(count(*t, "}"), expected);
            EXPECT_EQ(t->back() == ' ', trailing_blank.count(row.key) > 0);
            if (symbols.count(row.key)) {
                const auto& [symbol, before] = symbols.at(row.key);
                // rfind() from position 0 can match only at the start, so it serves as a prefix
                // test. In the other case the tail is cut by bytes: ▶ takes three, so for "next"
                // the last four bytes must be a blank and the symbol.
                if (before) EXPECT_EQ(t->rfind(symbol + " ", 0), 0u) << *t;
                else EXPECT_EQ(t->substr(t->size() - symbol.size() - 1), " " + symbol) << *t;
            }
        }
        EXPECT_EQ(row.ka.find(ZWNJ) != std::string::npos, with_zwnj.count(row.key) > 0);
        if (with_zwnj.count(row.key)) {
            // Inside a word: letters on both sides, never next to a blank.
            const auto at = row.ka.find(ZWNJ);
            EXPECT_GT(at, 0u);
            EXPECT_NE(row.ka[at - 1], ' ');
            EXPECT_NE(row.ka[at + ZWNJ.size()], ' ');
        }
    }
    EXPECT_EQ(text("ka", "batch_select_done").rfind("{}", 0), 0u);
    EXPECT_EQ(text("ka", "batch_reject_done").rfind("{}", 0), 0u);
}

TEST(Translations, AFileNameThatIsNotValidUtf8IsFilledInWithReplacementCharacters) {
    // Lone bytes of Latin-1 and a cut multi-byte sequence; valid text passes as it is.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/photos/caf\xe9.json", "/photos/caf\xEF\xBF\xBD.json"},
        {"/photos/\xE0\xB2", "/photos/\xEF\xBF\xBD"},
        {"/photos/ಫೋಟೋ.json", "/photos/ಫೋಟೋ.json"},
    };
    for (const auto& [name, shown] : cases) {
        const std::string message = get_text("en", "open_failed_message", {name, "not a project"});
        EXPECT_NE(message.find(shown), std::string::npos) << message;
        // wxString::FromUTF8() gives an empty string for bytes that are not valid UTF-8, so this
        // shows that the whole message can be displayed.
        EXPECT_FALSE(wxString::FromUTF8(message).empty()) << message;
    }
}

// Without values get_text() leaves "{}" in place, so these comparisons see the texts as the table
// holds them, ampersands and trailing blanks included.
TEST(Translations, TellingRowsAndNames) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"english", "English", "English"},
        {"kannada", "ಕನ್ನಡ (Kannada)", "ಕನ್ನಡ"},
        {"file", "&File", "ಫೈಲ್"},
        {"new_project", "&New Project", "ಹೊಸ ಪ್ರಾಜೆಕ್ಟ್"},
        {"source", "📁 Source", "📁 ಮೂಲ"},
        {"select", "✓ Select", "✓ ಆಯ್ಕೆ"},
        {"photo_status_label", "Photo: ", "ಫೋಟೋ: "},
        {"photo_count", "Photo {}/{}", "ಫೋಟೋ {}/{}"},
        {"batch_select_done", "Select {} photos", "{} ಫೋಟೋಗಳನ್ನು ಆಯ್ಕೆಮಾಡಿ"},
        {"batch_reject_done", "Reject {} photos", "{} ಫೋಟೋಗಳನ್ನು ತಿರಸ್ಕರಿಸಿ"},
        {"ok", "OK", "ಸರಿ"},
    };
    for (const auto& [key, en, ka] : cases) {
        EXPECT_EQ(text("en", key), en) << key;
        EXPECT_EQ(text("ka", key), ka) << key;
    }
    // The application's name written in Kannada script.
    for (const char* key : {"window_title", "app_name"}) {
        EXPECT_EQ(text("ka", key), "ಓರ್ವಂತ");
        EXPECT_EQ(text("en", key), "Orvanta");
    }
}

TEST(Translations, KannadaKeepsTheUsersDecisionsApartFromTheAnalysisReviewFlag) {
    // "ಪರಿಶೀಲನೆ" (review) names the analysis's flag; a count or status of the
    // user's own decisions must not read like it.
    const std::string review_flag = "ಪರಿಶೀಲನೆ";
    for (const char* key : {"view_review_required", "mode_preview_review"}) {
        EXPECT_NE(text("ka", key).find(review_flag), std::string::npos) << key;
    }
    for (const char* key :
         {"stats_total", "stats_selected", "stats_rejected", "stats_reviewed", "stats_pending",
          "photo_status_pending", "photo_status_selected", "photo_status_rejected", "view_all",
          "view_selected", "view_rejected", "view_pending", "mode_selection", "mode_preview_selected",
          "mode_preview_rejected", "mode_preview_pending"}) {
        // The match is on the exact noun. "ಪರಿಶೀಲಿಸಿದವು", expected below for stats_reviewed,
        // shares its first letters but then parts from it, so it passes.
        EXPECT_EQ(text("ka", key).find(review_flag), std::string::npos) << key << ": " << text("ka", key);
    }
    // "Reviewed": the photos the user has decided on.
    EXPECT_EQ(text("ka", "stats_reviewed"), "ಪರಿಶೀಲಿಸಿದವು");
}

TEST(Translations, LookupFillsPlaceholdersAndFallsBack) {
    EXPECT_EQ(get_text("en", "photo_count", {"3", "10"}), "Photo 3/10");
    EXPECT_EQ(get_text("ka", "photo_count", {"3", "10"}), "ಫೋಟೋ 3/10");
    EXPECT_EQ(get_text("en", "batch_select_done"), "Select {} photos");
    EXPECT_EQ(get_text("en", "navigation", {"Navigation"}), "Navigation");
    EXPECT_EQ(get_text("en", "photo_count", {"1", "2", "3"}), "Photo 1/2");
    EXPECT_EQ(get_text("en", "photo_count", {"{}", "x"}), "Photo {}/x");  // values are not re-scanned
    // An unknown language falls back to English, and an unknown key comes back as its own name, so
    // the caller gets some text in both cases.
    EXPECT_EQ(get_text("fr", "save"), "&Save");
    EXPECT_EQ(get_text("ka", "no_such_key"), "no_such_key");
    EXPECT_EQ(get_text("en", "no_such_key", {"1"}), "no_such_key");
}

TEST(Languages, FollowsTheSettingAndStoresChanges) {
    AppConfigManager config(missing_settings_path());
    Languages languages(config);
    EXPECT_EQ(languages.current(), "en");
    EXPECT_EQ(languages.get_text("photo_count", 3, 10), "Photo 3/10");

    languages.set_language("ka");
    EXPECT_EQ(languages.current(), "ka");
    EXPECT_EQ(config.get("language"), "ka");
    EXPECT_EQ(languages.get_text("ok"), "ಸರಿ");

    // Choosing the current language leaves the setting untouched.
    config.set("language", "changed-behind-its-back");
    // Languages compares with the code it remembers, "ka", and not with the setting. The planted
    // value would be overwritten if this call stored anything.
    languages.set_language("ka");
    EXPECT_EQ(config.get("language"), "changed-behind-its-back");

    // An unknown stored code is reported as is, with English texts.
    config.set("language", "kn");
    // "kn" is the ISO code for Kannada, but the texts here are filed under "ka", so it counts as
    // unknown. A second object is made because the first still remembers "ka".
    Languages unknown(config);
    EXPECT_EQ(unknown.current(), "kn");
    EXPECT_EQ(unknown.get_text("save"), "&Save");
}

TEST(Translations, KannadaTextsUseKannadaScript) {
    // Decodes UTF-8 (the table is valid UTF-8) into code points.
    auto code_points = [](const std::string& s) {
        std::vector<char32_t> out;
        for (std::size_t i = 0; i < s.size();) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            const int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // The mask drops the length bits of the lead byte, leaving 0x0F for three bytes, and
            // each later byte adds six bits. For ಕ, bytes E0 B2 95, cp goes 0, 0x32, 0xC95.
            char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
            for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
            out.push_back(cp);
            i += len;
        }
        return out;
    };
    const std::set<char32_t> symbols = {U'📁', U'✓', U'✗', U'▶', U'◀', U'⛶', U'📋', U'⊗', U'\u200c'};
    for (const auto& row : translation_rows()) {
        bool has_kannada = false;
        for (char32_t cp : code_points(row.ka)) {
            const bool kannada = cp >= 0x0C80 && cp <= 0x0CFF;
            has_kannada = has_kannada || kannada;
            EXPECT_TRUE(cp < 0x80 || kannada || symbols.count(cp)) << row.key << " holds U+" << std::hex << static_cast<std::uint32_t>(cp);
        }
        // ASCII passes the check above, so an untranslated English text would too; this asks for
        // at least one Kannada character. The row "english" is exempt since it reads "English" in
        // both languages.
        if (row.key != "english") EXPECT_TRUE(has_kannada) << row.key;
    }
}
