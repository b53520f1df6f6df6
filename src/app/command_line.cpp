/*
 * Turns the program's arguments into one CommandLine value that says what to do: print a text,
 * refuse with a message, or open a folder or project. parse_command_line separates options from
 * paths and hands a single path to open, which looks at the disk before accepting it. Nothing is
 * printed here and the program is not ended; that is left to the caller.
 */
#include "app/command_line.h"

#include <filesystem>
#include <system_error>

#include "model/project_data.h"
#include "model/project_manager.h"
#include "utils/json_text.h"

namespace fs = std::filesystem;

#ifndef ORVANTA_VERSION_TEXT
#error "ORVANTA_VERSION_TEXT must give the program's version"
#endif

namespace orvanta {
namespace {

CommandLine refuse(const std::string& message) {
    CommandLine result;
    result.action = CommandLine::Action::refuse;
    result.text = "orvanta: " + message + "\nTry 'orvanta --help' for more information.\n";
    return result;
}

CommandLine print(CommandLine::Action action, std::string text) {
    CommandLine result;
    result.action = action;
    result.text = std::move(text);
    return result;
}

// Photo paths are the source folder joined with what lies below it, and they are
// stored in the project: they must not depend on where the program was started.
std::string absolute_path(const std::string& argument) {
    std::error_code ec;
    fs::path path = fs::absolute(argument, ec);
    if (ec) path = argument;
    path = path.lexically_normal();
    // A trailing slash leaves an empty last part: /home/photos/ becomes /home/photos here, while /
    // has no relative part and stays as it is.
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
    return path.string();
}

// A project keeps keys it does not know, so any JSON object reads as one; a file
// named on the command line must also hold something of a project.
bool has_a_project_key(const std::string& path) {
    const JsonReadResult read = read_json_file(path);
    if (read.status != JsonReadStatus::ok || !read.value.is_object()) return false;
    const ProjectData blank;
    for (const auto& item : read.value.items()) {
        // One known key is enough, and its value is not looked at here; a file holding just {} has
        // none and fails.
        if (project_key_value(blank, item.key())) return true;
    }
    return false;
}

CommandLine open(const std::string& argument) {
    if (argument.empty()) return refuse("an empty path was given");
    const std::string path = absolute_path(argument);
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // With ec passed, fs::status reports failures in its result instead of throwing, so a path
    // that cannot be looked at is refused here or at the regular-file test below.
    if (!fs::exists(status)) return refuse("'" + argument + "': no such folder or file");
    CommandLine result;
    result.path = path;
    if (fs::is_directory(status)) {
        result.target = CommandLine::Target::folder;
        return result;
    }
    if (!fs::is_regular_file(status))
        return refuse("'" + argument + "' is neither a folder nor a project file");
    std::string error;
    // Comes before the key test because it supplies a reason for the message; the key test answers
    // a plain false for an unreadable file.
    if (!ProjectManager::read_project_file(path, error)) {
        return refuse("'" + argument + "' is not an Orvanta project file: " + error);
    }
    if (!has_a_project_key(path)) {
        return refuse("'" + argument + "' is not an Orvanta project file: it has none of a project's keys");
    }
    result.target = CommandLine::Target::project;
    return result;
}

}  // namespace

const char* orvanta_version() { return ORVANTA_VERSION_TEXT; }

std::string command_line_help() {
    return "Usage: orvanta [FOLDER | PROJECT.json]\n"
           "Cull photos: select or reject each one, sort the selected ones into albums\n"
           "and copy them out.\n"
           "\n"
           "  (no argument)   reopen the last project\n"
           "  FOLDER          start a new, unsaved project on the photos in FOLDER\n"
           "  PROJECT.json    open that project\n"
           "  -h, --help      print this help and exit\n"
           "  -V, --version   print the version and exit\n"
           "  --              take what follows as a path, even if it begins with '-'\n";
}

// Goes from left to right, and the first help, version or unknown option decides at once: "a b
// --help" prints the help, though the two paths alone would be refused.
CommandLine parse_command_line(const std::vector<std::string>& arguments) {
    std::vector<std::string> paths;
    bool options_ended = false;
    for (const std::string& argument : arguments) {
        // The empty test must come before front(), which needs a character; an empty argument thus
        // counts as a path, and open refuses it. After "--", "-trip" is a path too.
        if (options_ended || argument.empty() || argument == "-" || argument.front() != '-') {
            paths.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "-h" || argument == "--help") {
            return print(CommandLine::Action::print_help, command_line_help());
        } else if (argument == "-V" || argument == "--version") {
            return print(CommandLine::Action::print_version,
                         std::string("orvanta ") + orvanta_version() + "\n");
        } else {
            return refuse("unknown option '" + argument + "'");
        }
    }
    if (paths.size() > 1) {
        return refuse("one folder or project file at most, but " + std::to_string(paths.size()) +
                      " were given");
    }
    // The untouched defaults stand for a start without a path, which the help text describes as
    // reopening the last project.
    if (paths.empty()) return CommandLine{};
    return open(paths.front());
}

}  // namespace orvanta
