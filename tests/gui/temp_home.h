#pragma once
// A scratch home folder for the life of a test, so that the settings the main
// window reads and writes ($HOME/AppData/Roaming/Orvanta/config.json) are never
// the user's own. The previous HOME comes back afterwards.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

namespace orvanta::testing {

class TempHome {
public:
    TempHome() {
        static int counter = 0;
        if (const char* home = std::getenv("HOME")) _previous = home;
        _path = std::filesystem::temp_directory_path() /
                ("orvanta_home_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
        ::setenv("HOME", _path.c_str(), 1);
    }
    ~TempHome() {
        if (_previous) {
            ::setenv("HOME", _previous->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path settings_file() const { return _path / "AppData" / "Roaming" / "Orvanta" / "config.json"; }

private:
    std::filesystem::path _path;
    std::optional<std::string> _previous;
};

}  // namespace orvanta::testing
