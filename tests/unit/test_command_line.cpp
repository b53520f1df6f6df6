// The command line: what each argument asks for, decided without a display.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace orvanta;
using namespace orvanta::testing;

namespace {

using Action = CommandLine::Action;
using Target = CommandLine::Target;

// Builds the files and folders that the "@" names of the cases refer to. The three JSON files
// differ in one respect each: trip.json has a project's keys, broken.json does not parse, and
// settings.json parses but has no project key.
class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "photos" / "day 1");
        fs::create_directories(dir.path() / "-dashed");
        write_bytes(dir.file("trip.json"), R"({"source_directory": "/photos", "albums": {"Default": []}})");
        write_bytes(dir.file("broken.json"), R"({"source_directory": )");
        write_bytes(dir.file("settings.json"), R"({"theme": "dark"})");
        write_bytes(dir.file("photo.jpg"), "\xFF\xD8\xFF\xE0 not really a photo");
    }
    std::string at(const std::string& name) const { return dir.file(name); }

    TempDir dir{"command_line"};
};

// One row of the table. The path field has two meanings, chosen by the action: an expected path,
// or for a refusal a piece of the message that is compared without expansion.
struct Case {
    std::vector<std::string> arguments;  // "@x" stands for the scratch folder's entry x
    Action action;
    Target target;
    std::string path;  // expected, "@x" as above; for a refusal, a part of the message
};

// Options are read in order: "--help" wins over a folder given before it, but an unknown "-x"
// before it is refused. After "--" even "--help" is taken as a path, and is refused here because
// no such entry exists.
TEST_F(CommandLineTest, EachArgumentAsksForWhatItSays) {
    const std::vector<Case> cases = {
        {{}, Action::run, Target::none, ""},
        {{"@photos"}, Action::run, Target::folder, "@photos"},
        {{"@photos/"}, Action::run, Target::folder, "@photos"},
        {{"@photos/day 1/../day 1"}, Action::run, Target::folder, "@photos/day 1"},
        {{"@trip.json"}, Action::run, Target::project, "@trip.json"},
        {{"--", "@-dashed"}, Action::run, Target::folder, "@-dashed"},
        {{"--help"}, Action::print_help, Target::none, ""},
        {{"-h"}, Action::print_help, Target::none, ""},
        {{"@photos", "--help"}, Action::print_help, Target::none, ""},
        {{"--version"}, Action::print_version, Target::none, ""},
        {{"-V"}, Action::print_version, Target::none, ""},
        {{"@missing"}, Action::refuse, Target::none, "no such folder or file"},
        {{""}, Action::refuse, Target::none, "an empty path"},
        {{"--colour"}, Action::refuse, Target::none, "unknown option '--colour'"},
        {{"-x", "--help"}, Action::refuse, Target::none, "unknown option '-x'"},
        {{"@photos", "@trip.json"}, Action::refuse, Target::none, "but 2 were given"},
        {{"@broken.json"}, Action::refuse, Target::none, "is not an Orvanta project file"},
        {{"@settings.json"}, Action::refuse, Target::none, "it has none of a project's keys"},
        {{"@photo.jpg"}, Action::refuse, Target::none, "is not an Orvanta project file"},
        {{"/dev/null"}, Action::refuse, Target::none, "neither a folder nor a project file"},
        {{"--", "--help"}, Action::refuse, Target::none, "'--help': no such folder or file"},
    };
    auto expand = [this](const std::string& text) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. "@photos" becomes the scratch folder's path, while "--help", "/dev/null" and the
        // empty string pass unchanged.
        return text.rfind('@', 0) == 0 ? at(text.substr(1)) : text;
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments;
        std::string shown;
        for (const std::string& argument : c.arguments) {
            arguments.push_back(expand(argument));
            // The trace shows the arguments in their short form, in brackets, so that an empty
            // argument is visible as "[]".
            shown += "[" + argument + "] ";
        }
        SCOPED_TRACE(shown);
        const CommandLine result = parse_command_line(arguments);
        EXPECT_EQ(result.action, c.action);
        EXPECT_EQ(result.target, c.target);
        // A refusal must contain the expected words, begin with the program's name and leave the
        // path empty, so that a caller cannot go on with a refused path.
        if (c.action == Action::refuse) {
            EXPECT_NE(result.text.find(c.path), std::string::npos) << result.text;
            EXPECT_EQ(result.text.rfind("orvanta: ", 0), 0u) << result.text;
            EXPECT_TRUE(result.path.empty());
        } else {
            // Paths come back normalised: "photos/day 1/../day 1" must give "photos/day 1", and
            // "photos/" loses its slash. The expected side is normalised too, in case the scratch
            // folder's own path is not in that form.
            EXPECT_EQ(result.path,
                      c.path.empty() ? "" : fs::path(expand(c.path)).lexically_normal().string());
        }
    }
}

TEST_F(CommandLineTest, ARelativePathIsTakenFromTheCurrentFolder) {
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so it is put back right after the two calls
    // and before any expectation. The results must therefore hold absolute paths that stay valid
    // after the change back.
    fs::current_path(dir.path());
    const CommandLine folder = parse_command_line({"photos"});
    const CommandLine here = parse_command_line({"."});
    fs::current_path(before);
    EXPECT_EQ(folder.target, Target::folder);
    EXPECT_EQ(folder.path, at("photos"));
    EXPECT_EQ(here.target, Target::folder);
    // "." must give the folder itself, without a trailing "/." or slash.
    EXPECT_EQ(here.path, dir.path().string());
}

TEST_F(CommandLineTest, HelpAndVersionSayWhatTheyShould) {
    const CommandLine help = parse_command_line({"--help"});
    EXPECT_NE(help.text.find("Usage: orvanta [FOLDER | PROJECT.json]"), std::string::npos);
    EXPECT_NE(help.text.find("--version"), std::string::npos);
    // The version text is compared whole, final newline included, while the help text is only
    // searched for two of its parts.
    EXPECT_EQ(parse_command_line({"--version"}).text, std::string("orvanta ") + orvanta_version() + "\n");
}

}  // namespace
