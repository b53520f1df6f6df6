#include "utils/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "utils/logger.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

// A lock file is taken, replaced or removed by others while we look at it; a
// few rounds settle any such race.
constexpr int ATTEMPTS = 5;
// How long a lock just made by another program may stay without its owner
// (between its creation and the writing of the owner).
constexpr int OWNER_WAIT_ROUNDS = 10;
constexpr auto OWNER_WAIT_STEP = std::chrono::milliseconds(20);

std::string system_text(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string host_name() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

std::string boot_id() { return first_line("/proc/sys/kernel/random/boot_id"); }

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since
// boot. Counted after the command name, which is in parentheses and may hold
// blanks; 0 when it cannot be read.
long long process_start(long pid) {
    const std::string stat = first_line("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22) return std::atoll(field.c_str());
    }
    return 0;
}

std::string local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string owner_text(const LockOwner& owner) {
    return nlohmann::json{{"pid", owner.pid},
                          {"host", owner.host},
                          {"since", owner.since},
                          {"boot_id", owner.boot_id},
                          {"process_start", owner.process_start}}
               .dump() +
           "\n";
}

LockOwner owner_from_text(const std::string& text) {
    LockOwner owner;
    try {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        owner.pid = parsed.value("pid", 0L);
        owner.host = parsed.value("host", "");
        owner.since = parsed.value("since", "");
        owner.boot_id = parsed.value("boot_id", "");
        owner.process_start = parsed.value("process_start", 0LL);
    } catch (const std::exception&) {
        return LockOwner{};
    }
    return owner;
}

LockOwner read_owner(int fd) {
    std::string text;
    char buffer[512];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || text.size() > 4096) break;
        text.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return owner_from_text(text);
}

// The owner of a lock that another program holds. One that has just made the
// lock may not have written itself into it yet.
LockOwner wait_for_owner(int fd) {
    LockOwner owner = read_owner(fd);
    for (int round = 0; round < OWNER_WAIT_ROUNDS && !owner.known(); ++round) {
        std::this_thread::sleep_for(OWNER_WAIT_STEP);
        owner = read_owner(fd);
    }
    return owner;
}

bool write_owner(int fd, const LockOwner& owner) {
    const std::string text = owner_text(owner);
    if (::ftruncate(fd, 0) != 0) return false;
    return ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

// Whether `fd` is still the file at `path`: a lock let go of is removed from its
// folder, and one opened just before that must not count.
bool is_file_at(int fd, const std::string& path) {
    struct stat open_file {
    }, named{};
    return ::fstat(fd, &open_file) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

bool same_owner(const LockOwner& a, const LockOwner& b) {
    return a.pid == b.pid && a.host == b.host && a.boot_id == b.boot_id && a.process_start == b.process_start;
}

bool no_kernel_locks(int cause) {
    return cause == ENOLCK || cause == EOPNOTSUPP || cause == ENOTSUP || cause == EINVAL || cause == ENOSYS;
}

}  // namespace

LockOwner this_program() {
    LockOwner owner;
    owner.pid = static_cast<long>(::getpid());
    owner.host = host_name();
    owner.since = local_time_now();
    owner.boot_id = boot_id();
    owner.process_start = process_start(owner.pid);
    return owner;
}

bool owner_may_run(const LockOwner& owner) {
    if (!owner.known()) return false;
    if (owner.host != host_name()) return true;
    if (!owner.boot_id.empty() && owner.boot_id != boot_id()) return false;
    if (::kill(static_cast<pid_t>(owner.pid), 0) != 0 && errno == ESRCH) return false;
    // The process id may have been given to another process since.
    const long long started = process_start(owner.pid);
    return owner.process_start == 0 || started == 0 || started == owner.process_start;
}

std::string LockFile::path_for(const std::string& target) {
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(target, ec), ec);
    if (ec || resolved.empty()) resolved = fs::path(target).lexically_normal();
    fs::path name = ".";
    name += resolved.filename();
    name += ".lock";
    return (resolved.parent_path() / name).string();
}

LockFile LockFile::take(const std::string& target) {
    LockFile lock;
    lock._path = path_for(target);
    const char* path = lock._path.c_str();
    for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
        bool created = true;
        int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd < 0 && errno == EEXIST) {
            created = false;
            fd = ::open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
            // Another user's lock file: it can still be looked at, and tested.
            if (fd < 0 && errno == EACCES) fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
            if (fd < 0 && errno == ENOENT) continue;  // let go of meanwhile
        }
        if (fd < 0) {
            lock._error = system_text("cannot make the lock file " + lock._path);
            return lock;
        }
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        const int cause = errno;
        if (!locked && (cause == EWOULDBLOCK || !no_kernel_locks(cause))) {
            lock._owner = wait_for_owner(fd);
            ::close(fd);
            lock._state = State::held_elsewhere;
            return lock;
        }
        if (locked && !is_file_at(fd, lock._path)) {
            ::close(fd);
            continue;
        }
        const LockOwner previous = created ? LockOwner{} : read_owner(fd);
        // Without kernel locks the owner in the file is all there is to go by.
        if (!locked && owner_may_run(previous)) {
            lock._owner = previous;
            ::close(fd);
            lock._state = State::held_elsewhere;
            return lock;
        }
        const LockOwner self = this_program();
        if (!write_owner(fd, self)) {
            // Someone else's stale lock that we may look at but not rewrite:
            // removed (the folder allows that) and made afresh.
            ::close(fd);
            if (!created && ::unlink(path) == 0) continue;
            lock._error = system_text("cannot write the lock file " + lock._path);
            return lock;
        }
        if (!locked && !same_owner(read_owner(fd), self)) {
            ::close(fd);
            continue;
        }
        if (!created) {
            log().info("A stale lock was taken over: " + lock._path + " (process " +
                       std::to_string(previous.pid) + " on " + previous.host + ", since " + previous.since +
                       ")");
        }
        lock._fd = fd;
        lock._owner = self;
        lock._kernel_lock = locked;
        lock._state = State::held;
        return lock;
    }
    lock._error = "the lock file " + lock._path + " kept changing";
    return lock;
}

LockFile::~LockFile() { release(); }

LockFile::LockFile(LockFile&& other) noexcept { *this = std::move(other); }

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this == &other) return *this;
    release();
    _fd = other._fd;
    _state = other._state;
    _owner = std::move(other._owner);
    _path = std::move(other._path);
    _error = std::move(other._error);
    _kernel_lock = other._kernel_lock;
    other._fd = -1;
    other._state = State::unavailable;
    return *this;
}

void LockFile::release() {
    if (_fd < 0) return;
    // Removed while still held, so that nobody takes the file that goes away.
    if (is_file_at(_fd, _path)) ::unlink(_path.c_str());
    ::close(_fd);
    _fd = -1;
    _state = State::unavailable;
    _error = "let go of";
}

}  // namespace orvanta
