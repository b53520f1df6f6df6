#pragma once
// What the program is asked to do by its arguments, decided before any window
// or display exists: `orvanta --help` and `orvanta --version` must work on a
// machine without one, and a mistaken argument must be refused before the
// window opens.
//
// Accepted: nothing (the last project reopens), one folder (a new, unsaved
// project on it), one project file (that project), -h/--help, -V/--version,
// and "--" before a path that begins with "-". A project file is read here in
// full, so that a file that is not a project is refused now, with its reason,
// rather than after the window has opened on nothing. Any thread; no state.

#include <string>
#include <vector>

namespace orvanta {

// The program's version (the build's project version), as the About box,
// --version and the package show it.
const char* orvanta_version();

struct CommandLine {
    enum class Action {
        run,            // start the window (on `path` when it is not empty)
        print_help,     // print `text` on the standard output, exit 0
        print_version,  // the same
        refuse,         // print `text` on the standard error, exit EXIT_USAGE
    };
    enum class Target { none, folder, project };

    Action action = Action::run;
    Target target = Target::none;
    // The folder or project file, absolute and without a trailing separator.
    std::string path;
    std::string text;
};

// The exit status of a refused command line (the usual one for a usage error).
inline constexpr int EXIT_USAGE = 2;

// `arguments` are the program's arguments without the program's own name.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

// The usage text that --help prints.
std::string command_line_help();

}  // namespace orvanta
