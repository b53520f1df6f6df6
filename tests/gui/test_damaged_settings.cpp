// A settings file with a typo, met by the real main window: kept beside the new
// one, its recent projects and last project read back, the user told once.

#include <gtest/gtest.h>

#include "modal_shot.h"
#include "project_commands_fixture.h"
#include "ui/dialog_service.h"
#include "utils/json_text.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;
using namespace std::chrono_literals;

namespace {

class DamagedSettingsFile : public ProjectCommandsTest {
protected:
    // The settings as a user left them after editing by hand: a comma missing
    // after "theme", the members before it whole.
    std::string write_settings_with_typo(const std::string& language) {
        const std::string project = write_project("wedding.json");
        const std::string text =
            "{\n"
            "    \"language\": \"" +
            language +
            "\",\n"
            "    \"last_project_path\": \"" +
            project +
            "\",\n"
            "    \"recent_projects\": [\"" +
            project +
            "\", \"/shoots/older.json\"],\n"
            "    \"theme\": \"dark\"\n"
            "    \"mouse_controls\": {\"zoom\": false}\n"
            "}";
        write_bytes(home.settings_file(), text);
        return text;
    }
    fs::path kept() const { return home.settings_file().string() + ".damaged"; }
};

}  // namespace

TEST_F(DamagedSettingsFile, AreKeptTheRecentProjectsReadBackAndTheUserToldOnce) {
    const std::string original = write_settings_with_typo("en");
    start();
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].caption, "Settings File Damaged");
    EXPECT_EQ(dialogs.messages[0].style, wxOK | wxICON_WARNING);
    EXPECT_NE(dialogs.messages[0].message.find(kept().string()), std::string::npos)
        << dialogs.messages[0].message;
    EXPECT_NE(dialogs.messages[0].message.find("line 6"), std::string::npos) << dialogs.messages[0].message;
    EXPECT_EQ(dialogs.messages[0].message.find("json.exception"), std::string::npos);
    // The last project reopens; the theme after the typo is back to its default.
    ASSERT_TRUE(
        pump_until([&] { return window->project().project_path() == (projects / "wedding.json").string(); }));
    EXPECT_EQ(window->settings().configured_theme(), "system");
    close_window();

    EXPECT_EQ(read_bytes(kept()), original);
    const JsonReadResult saved = read_json_file(home.settings_file().string());
    ASSERT_EQ(saved.status, JsonReadStatus::ok) << saved.error;
    EXPECT_EQ(saved.value["recent_projects"],
              OrderedJson::array({(projects / "wedding.json").string(), "/shoots/older.json"}));

    // The next start finds a whole file and says nothing.
    dialogs.messages.clear();
    start();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(read_bytes(kept()), original);
}

TEST_F(DamagedSettingsFile, TheMessageInBothLanguages) {
    WxDialogService real_dialogs;
    for (const auto& [language, caption] :
         {std::pair<std::string, std::string>{"en", "Settings File Damaged"},
          {"ka", "ಸೆಟ್ಟಿಂಗ್\u200cಗಳ ಫೈಲ್ ಹಾನಿಗೊಂಡಿದೆ"}}) {
        SCOPED_TRACE(language);
        fs::remove_all(home.settings_file().parent_path());
        write_settings_with_typo(language);
        ModalShot shot("damaged_settings_" + language, caption, "Return");
        window = new MainWindow(real_dialogs, test_eye_check());
        window->Show();
        EXPECT_TRUE(pump_until([&] { return shot.taken; }, 30s)) << "the message did not come up";
        pump_for(500ms);
        window->Destroy();
        window = nullptr;
        pump_for(200ms);
    }
}
