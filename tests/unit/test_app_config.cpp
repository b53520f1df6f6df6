/*
 * Runs the settings manager against a real file in a folder of each test's own, and checks both
 * its answers and the bytes it leaves on disk. A test first writes the file or leaves it missing,
 * then constructs the manager on that path. Setters change memory alone, so tests of the stored
 * form call save_config() and read the file or build a second manager on it. Files that cannot be
 * read whole are moved aside with their readable start kept, and one that cannot be moved blocks
 * saving.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "model/app_config_manager.h"
#include "read_only_folder.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;

namespace {

// Gives each test a path several folders deep of which nothing exists yet, so a test that writes
// nothing starts from the missing-file case and saving has to make the folders itself.
class AppConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time in separate
        // processes out of each other's folders.
        dir = fs::temp_directory_path() / ("orvanta_config_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by a run that was cut short could bear
        // the same name and would spoil the tests that expect no file.
        fs::remove_all(dir);
        path = (dir / "AppData" / "Roaming" / "Orvanta" / "config.json").string();
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing, so cleaning up cannot
        // fail a test that has passed.
        fs::remove_all(dir, ec);
    }
    // Replaces the whole file, making its folders first. The text goes out in binary mode so that
    // damaged bytes and line ends arrive exactly as the test gives them.
    void write(const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // Gives an empty string when the file cannot be opened, so a missing file and an empty one
    // look alike here; tests that care ask fs::exists.
    std::string read() {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    fs::path dir;
    std::string path;
};

// The saved form to the byte: this key order, four spaces per level and no line end after the last
// brace. A new setting with a default, or another order, changes this text.
const char* DEFAULT_FILE =
    "{\n"
    "    \"last_project_path\": null,\n"
    "    \"recent_projects\": [],\n"
    "    \"window_geometry\": null,\n"
    "    \"theme\": \"system\",\n"
    "    \"language\": \"en\",\n"
    "    \"mouse_controls\": {\n"
    "        \"select_reject\": true,\n"
    "        \"navigation\": true,\n"
    "        \"zoom\": true\n"
    "    }\n"
    "}";

}  // namespace

TEST_F(AppConfigTest, MissingFileGivesDefaultsAndSaveWritesTheSixKeys) {
    AppConfigManager config(path);
    EXPECT_EQ(config.get("theme"), "system");
    EXPECT_TRUE(config.get("last_project_path").is_null());
    // A key that is neither in the file nor among the defaults gives the caller's fallback.
    EXPECT_EQ(config.get("absent", 5), 5);
    ASSERT_TRUE(config.save_config());
    EXPECT_EQ(read(), DEFAULT_FILE);
}

TEST_F(AppConfigTest, DefaultPathIsUnderTheHomeFolder) {
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(AppConfigManager::default_config_path(), home + "/AppData/Roaming/Orvanta/config.json");
}

TEST_F(AppConfigTest, LoadCases) {
    struct Case {
        const char* name;
        std::string file;
        bool loads;
        std::string theme, language;
        bool zoom, navigation;
        std::vector<std::string> recent;
    };
    // Wrong kinds and damage are different things. A theme of 3 is valid JSON, so the file loads
    // and only that setting takes its default. Broken JSON, or a top level that is no object,
    // makes loads false, yet a theme that stood whole before the damage still counts, as in the
    // case nested 200000 levels deep. A recent list with one entry that is no text, ["a", 2], is
    // dropped as a whole.
    const std::vector<Case> cases = {
        {"only theme", R"({"theme": "dark"})", true, "dark", "en", true, true, {}},
        {"partial mouse controls", R"({"mouse_controls": {"zoom": false}})", true, "system", "en", false, true, {}},
        {"wrong kinds are treated as absent",
         R"({"theme": 3, "language": ["ka"], "recent_projects": ["a", 2], "mouse_controls": [true],
             "last_project_path": 7})",
         true, "system", "en", true, true, {}},
        {"mouse controls with a non-flag value", R"({"mouse_controls": {"zoom": "off"}})", true, "system", "en",
         true, true, {}},
        {"recent projects", R"({"recent_projects": ["/a.json", "/b.json"], "language": "ka"})", true, "system",
         "ka", true, true, {"/a.json", "/b.json"}},
        {"not an object", R"(["theme", "dark"])", false, "system", "en", true, true, {}},
        {"invalid json", R"({"theme": )", false, "system", "en", true, true, {}},
        // What a damaged file held whole before its damage is still read.
        {"byte order mark", "\xEF\xBB\xBF{\"theme\": \"dark\"}", false, "dark", "en", true, true, {}},
        {"invalid utf-8", "{\"theme\": \"d\xFF\"}", false, "system", "en", true, true, {}},
        {"empty file", "", false, "system", "en", true, true, {}},
        {"window geometry nested 200000 levels deep",
         "{\"theme\": \"dark\", \"window_geometry\": " + std::string(200000, '[') +
             std::string(200000, ']') + "}",
         false, "dark", "en", true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each case, because a .damaged copy left by the case before
        // would make the check for that file below pass or fail wrongly.
        fs::remove_all(dir);
        write(c.file);
        AppConfigManager config(path);
        EXPECT_EQ(!config.damaged().has_value(), c.loads);
        EXPECT_EQ(fs::exists(path + ".damaged"), !c.loads);
        EXPECT_EQ(config.configured_theme(), c.theme);
        EXPECT_EQ(config.language(), c.language);
        EXPECT_EQ(config.mouse_control_enabled("zoom"), c.zoom);
        EXPECT_EQ(config.mouse_control_enabled("navigation"), c.navigation);
        // No case sets this control to false, so it must stay on throughout, also where the file
        // names only other controls or gives no usable object.
        EXPECT_EQ(config.mouse_control_enabled("select_reject"), true);
        EXPECT_EQ(config.recent_projects(), c.recent);
        // Null, absent and wrong-kind values, such as the 7 above, all come back as an empty path.
        EXPECT_EQ(config.last_project_path(), "");
    }
}

// The six known keys are written first in their fixed order, and unknown ones follow in the order
// of the file, so "extra" moves from the front to behind "mouse_controls". The controls object is
// written back with "zoom" alone: defaults for missing controls apply when they are asked for and
// are not added to the file. Text outside ASCII is saved as an escape.
TEST_F(AppConfigTest, UnknownKeysStayInPlaceAndMouseControlsAreNotMerged) {
    write(R"({"extra": {"a": [1, 2]}, "theme": "light", "mouse_controls": {"zoom": false}, "later": "é"})");
    AppConfigManager config(path);
    config.set_theme("dark");
    ASSERT_TRUE(config.save_config());
    EXPECT_EQ(read(),
              "{\n"
              "    \"last_project_path\": null,\n"
              "    \"recent_projects\": [],\n"
              "    \"window_geometry\": null,\n"
              "    \"theme\": \"dark\",\n"
              "    \"language\": \"en\",\n"
              "    \"mouse_controls\": {\n"
              "        \"zoom\": false\n"
              "    },\n"
              "    \"extra\": {\n"
              "        \"a\": [\n"
              "            1,\n"
              "            2\n"
              "        ]\n"
              "    },\n"
              "    \"later\": \"\\u00e9\"\n"
              "}");
}

TEST_F(AppConfigTest, RecentProjectsKeepTenMostRecentFirstWithoutRepeats) {
    AppConfigManager config(path);
    config.set_last_project_path("A");
    config.set_last_project_path("B");
    config.set_last_project_path("A");
    // The second "A" moves the entry to the front instead of adding another one.
    EXPECT_EQ(config.recent_projects(), (std::vector<std::string>{"A", "B"}));
    // Eleven new paths on top of A and B make thirteen. Only ten stay, p10 down to p1, so p0, A
    // and B have dropped off the end.
    for (int i = 0; i < 11; ++i) config.set_last_project_path("p" + std::to_string(i));
    const auto recent = config.recent_projects();
    ASSERT_EQ(recent.size(), 10u);
    EXPECT_EQ(recent.front(), "p10");
    EXPECT_EQ(recent.back(), "p1");
    // An empty path is stored as the last project but does not enter the recent list, nor clear
    // it.
    config.set_last_project_path("");
    EXPECT_EQ(config.recent_projects().size(), 10u);
    EXPECT_EQ(config.get("last_project_path"), "");
    // Paths that differ only in case are two entries, since they can be two files.
    config.add_recent_project("a.json");
    config.add_recent_project("A.json");
    EXPECT_EQ(config.recent_projects()[0], "A.json");
    EXPECT_EQ(config.recent_projects()[1], "a.json");
}

TEST_F(AppConfigTest, ThemeResolvesWhileTheChoiceIsKept) {
    AppConfigManager config(path);
    // theme() ignores case and gives "light" for a name it does not know, while configured_theme()
    // returns the text just as it was set, "DARK" or "sepia" included.
    for (const auto& [stored, resolved] : std::vector<std::pair<std::string, std::string>>{
             {"DARK", "dark"}, {"Light", "light"}, {"sepia", "light"}, {"dark", "dark"}}) {
        config.set_theme(stored);
        EXPECT_EQ(config.theme(), resolved) << stored;
        EXPECT_EQ(config.configured_theme(), stored);
    }
}

TEST_F(AppConfigTest, ChangesReachTheFileOnlyThroughSave) {
    AppConfigManager config(path);
    config.set_theme("dark");
    config.set_language("ka");
    EXPECT_FALSE(fs::exists(path));
    ASSERT_TRUE(config.save_config());
    AppConfigManager again(path);
    EXPECT_EQ(again.configured_theme(), "dark");
    EXPECT_EQ(again.language(), "ka");
}

TEST_F(AppConfigTest, AFailedSaveIsReportedAndKeepsTheSettingsInMemory) {
    // The settings folder cannot be made: a plain file stands where it belongs.
    fs::create_directories(fs::path(path).parent_path().parent_path());
    // A plain file now has the name of the settings folder itself, so making that folder fails for
    // every user, root included, which read-only mode bits would not ensure.
    std::ofstream(fs::path(path).parent_path()) << "in the way";
    AppConfigManager config(path);
    config.set_language("ka");
    EXPECT_FALSE(config.save_config());
    EXPECT_EQ(config.language(), "ka");
}

TEST_F(AppConfigTest, AnalysisLimitsOutsideTheirRangeOrOfTheWrongKindGiveTheDefaults) {
    struct Case {
        std::string file;
        AnalysisLimits expected;
    };
    const AnalysisLimits defaults;
    // Each limit is judged by itself. In the last case 1e308 is out of range and gives the default
    // blur limit, while the eye limit of 0 beside it is valid and stays 0. The scale entries of 2
    // mark the values as current; without them the defaults would apply whatever the values are,
    // and the range checks would go untested.
    const std::vector<Case> cases = {
        {"{}", defaults},
        {R"({"blur_threshold": 42.5, "blur_threshold_scale": 2, "eye_threshold_scale": 2, "eye_threshold": 0.15})", {42.5, 0.15}},
        {R"({"blur_threshold": "42", "blur_threshold_scale": 2, "eye_threshold_scale": 2, "eye_threshold": null})", defaults},
        {R"({"blur_threshold": -1, "blur_threshold_scale": 2, "eye_threshold_scale": 2, "eye_threshold": 0.9})", defaults},
        {R"({"blur_threshold": 1e308, "blur_threshold_scale": 2, "eye_threshold_scale": 2, "eye_threshold": 0})", {defaults.blur, 0.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file);
        EXPECT_EQ(AppConfigManager(path).analysis_limits(), c.expected);
    }
    AppConfigManager config(path);
    config.set_analysis_limits({150, 0.25});
    ASSERT_TRUE(config.save_config());
    EXPECT_EQ(AppConfigManager(path).analysis_limits(), (AnalysisLimits{150, 0.25}));
}

// The blur limit was once a Laplacian variance (default 100). A file that holds
// one, saved because any limit was saved, is on that scale: the focus measure's
// default takes its place; the eye limit beside it stays. A value other than the
// former default has no counterpart either, and the log says so.
// A limit saved before its measure changed (no scale beside it) gives way to
// the default: silently for the former default, with a log line for a value
// someone chose, which means nothing on the new scale.
TEST_F(AppConfigTest, LimitsOfTheFormerMeasuresGiveWayToTheDefaults) {
    const AnalysisLimits defaults;  // 35 and 0.12
    struct Case {
        std::string file;
        AnalysisLimits expected;
        bool logged;
    } cases[] = {
        {R"({"blur_threshold": 100.0, "eye_threshold": 0.2})", defaults, false},
        {R"({"blur_threshold": 100, "blur_threshold_scale": 1})", defaults, false},
        {R"({"blur_threshold": 150.0, "eye_threshold": 0.2})", defaults, true},
        {R"({"eye_threshold": 0.25, "eye_threshold_scale": 1})", defaults, true},
        {R"({"blur_threshold": 100.0, "blur_threshold_scale": 2})", {100.0, defaults.eye}, false},
        {R"({"eye_threshold": 0.2, "eye_threshold_scale": 2})", {defaults.blur, 0.2}, false},
    };
    // What is logged depends on the value: 100 for blur and 0.2 for the eyes give way silently
    // when no current scale stands beside them, while 150 and 0.25 are logged. With scale 2 the
    // same 100 and 0.2 are kept as real choices.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file);
        // The capture has to exist before the manager, and its lines are taken after the limits
        // are asked for, so a message from either step is seen.
        orvanta::testing::LogCapture capture;
        AppConfigManager config(path);
        EXPECT_EQ(config.analysis_limits(), c.expected);
        const auto lines = capture.lines();
        const bool said = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("was set for the former") != std::string::npos;
        });
        EXPECT_EQ(said, c.logged);
        // Saved again, the limits are on today's scales and read as they are.
        ASSERT_TRUE(config.save_config());
        // The second reading would fall back to the defaults again if the save left out the
        // scales, so the two cases with kept limits prove that they are written too.
        EXPECT_EQ(AppConfigManager(path).analysis_limits(), c.expected);
    }
}

TEST_F(AppConfigTest, AFileWithATypoIsKeptAsItWasAndWhatItHeldWholeIsRead) {
    // A comma missing after "theme": what stands before it is whole.
    const std::string original =
        "{\n"
        "    \"last_project_path\": \"/shoots/wedding.json\",\n"
        "    \"recent_projects\": [\"/shoots/wedding.json\", \"/shoots/caf\\udce9.json\"],\n"
        "    \"theme\": \"dark\"\n"
        "    \"language\": \"ka\"\n"
        "}";
    write(original);
    AppConfigManager config(path);
    ASSERT_TRUE(config.damaged().has_value());
    EXPECT_EQ(config.damaged()->kept_path, path + ".damaged");
    // The two are the last project and the recent list. The theme has neither a comma nor a
    // closing brace behind it, so it does not count as whole and the default "system" applies
    // below.
    EXPECT_EQ(config.damaged()->recovered, 2u);
    EXPECT_NE(config.damaged()->error.find("line 5"), std::string::npos) << config.damaged()->error;
    EXPECT_FALSE(fs::exists(path));  // moved before anything can write over it
    EXPECT_EQ(config.last_project_path(), "/shoots/wedding.json");
    EXPECT_EQ(config.recent_projects(),
              (std::vector<std::string>{"/shoots/wedding.json", "/shoots/caf\xe9.json"}));
    EXPECT_EQ(config.configured_theme(), "system");
    EXPECT_EQ(config.language(), "en");

    // The damaged file has left this path, so saving makes a new one here and the kept copy must
    // still hold the original bytes.
    ASSERT_TRUE(config.save_config());
    const auto read_back = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    EXPECT_EQ(read_back(path + ".damaged"), original);
    AppConfigManager again(path);
    EXPECT_FALSE(again.damaged().has_value());
    EXPECT_EQ(again.recent_projects(), config.recent_projects());

    // Damaged again: the copy kept before stays, the new one takes the next name.
    write("{\"theme\": \"light\",}");
    // The comma before the brace still makes the file count as damaged, so it is moved aside
    // although its only setting could be read.
    AppConfigManager third(path);
    ASSERT_TRUE(third.damaged().has_value());
    EXPECT_EQ(third.damaged()->kept_path, path + ".damaged.2");
    EXPECT_EQ(third.configured_theme(), "light");  // a comma before the brace spoils nothing
    EXPECT_EQ(read_back(path + ".damaged"), original);
    EXPECT_EQ(read_back(path + ".damaged.2"), "{\"theme\": \"light\",}");
}

TEST_F(AppConfigTest, ADamagedFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    write("{\"theme\": \"dark\" \"language\": \"ka\"}");
    // No file can be made or moved in the folder, but the file itself could be rewritten.
    const orvanta::testing::ReadOnlyFolder read_only(fs::path(path).parent_path().string());
    // Without a truly read-only folder the move would succeed and the checks below would fail for
    // the wrong reason. The guard is destroyed when the test body ends, before TearDown, which
    // needs the folder writable again to remove it.
    if (!read_only.effective()) GTEST_SKIP() << "the folder cannot be made read-only here";
    AppConfigManager config(path);
    ASSERT_TRUE(config.damaged().has_value());
    // An empty kept_path means no copy was set aside, and keep_error then says why.
    EXPECT_TRUE(config.damaged()->kept_path.empty());
    EXPECT_FALSE(config.damaged()->keep_error.empty());
    config.set_language("ka");
    // Saving is refused because the file in place is the only copy of what the user had. The new
    // language stays in memory only.
    EXPECT_FALSE(config.save_config());
    EXPECT_EQ(read(), "{\"theme\": \"dark\" \"language\": \"ka\"}");
}
