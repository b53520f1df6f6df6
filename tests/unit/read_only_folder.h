#pragma once
// Makes a folder read-only for the duration of a test. Mode bits do not stop
// root, so when the tests run as root the folder is also made immutable.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace orvanta::testing {

// The system's own text for an errno value, as error messages quote it.
inline std::string os_text(int error_number) { return std::generic_category().message(error_number); }

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& path) : _path(path) {
        std::filesystem::create_directories(path);
        ::chmod(path.c_str(), 0555);
        if (::geteuid() == 0) _immutable = set_immutable(true);
    }
    ~ReadOnlyFolder() {
        if (_immutable) set_immutable(false);
        ::chmod(_path.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool effective() const { return ::geteuid() != 0 || _immutable; }

private:
    bool set_immutable(bool on) {
        const int fd = ::open(_path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    std::string _path;
    bool _immutable = false;
};

}  // namespace orvanta::testing
