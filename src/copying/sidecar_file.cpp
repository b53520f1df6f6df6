/*
 * Reads a sidecar into memory and replaces one as a whole, both relative to an open folder
 * descriptor, so that the steps of a call work in the same folder even if its path changes
 * meanwhile. Reading checks the opened file itself before taking its bytes. Replacing writes and
 * flushes a TemporaryFile in that folder and only then gives it the sidecar's name, so a failure
 * before that leaves the old sidecar untouched.
 */
#include "copying/sidecar_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "copying/destination_folder.h"
#include "copying/file_handle.h"
#include "copying/temporary_file.h"

namespace orvanta {
namespace {

std::string link_refusal(const std::string& shown) {
    return "the sidecar " + shown + " is a symbolic link; left as it is";
}

}  // namespace

bool read_sidecar_at(int folder_fd, const std::string& name, const std::string& shown, std::string& text,
                     std::string& error) {
    // Cleared first, because false with an empty error is how a caller learns that there is no
    // sidecar.
    error.clear();
    // O_NOFOLLOW makes the open fail on a link; O_NONBLOCK keeps it from waiting for a writer when
    // the name is a FIFO.
    FileHandle file(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT) return false;
        struct stat info {};
        // Kept before fstatat, which may overwrite errno; the text would otherwise give the wrong
        // cause.
        const int cause = errno;
        const bool link =
            ::fstatat(folder_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
        error = link ? link_refusal(shown) : "cannot read " + shown + ": " + system_text(cause);
        return false;
    }
    // Asked of the descriptor, not of the name, so the file that is checked is the one that is
    // read.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "cannot read " + shown + ": not a regular file";
        return false;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > MAX_SIDECAR_BYTES) {
        error = "the sidecar " + shown + " is larger than " + std::to_string(MAX_SIDECAR_BYTES >> 20) +
                " MB; taken as damaged";
        return false;
    }
    text.assign(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(file.get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = "cannot read " + shown + ": " + system_text(errno);
            return false;
        }
        // The file shrank after its size was taken; the resize below cuts off the zeros that were
        // never filled. Bytes added after that moment are not read.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return true;
}

bool read_sidecar_file(const std::string& path, std::string& text, std::string& error) {
    const std::filesystem::path sidecar(path);
    const FileHandle folder = open_folder(sidecar.parent_path().string(), error);
    if (!folder.valid()) return false;
    return read_sidecar_at(folder.get(), sidecar.filename().string(), path, text, error);
}

std::string replace_sidecar_at(int folder_fd, const std::string& name, const std::string& shown,
                               const std::string& text) {
    struct stat there {};
    // Looks at the name itself, not at what a link points to. This also finds a dangling link,
    // which would otherwise seem not to exist.
    const bool exists = ::fstatat(folder_fd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISLNK(there.st_mode)) return link_refusal(shown);
    // The mode of the sidecar replaced, but never one its owner cannot write; a new one is a usual
    // document's.
    const mode_t mode = exists && S_ISREG(there.st_mode) ? (there.st_mode & 07777) | S_IRUSR | S_IWUSR : 0644;
    std::string error;
    TemporaryFile temporary = TemporaryFile::create(folder_fd, name, error);
    if (!temporary.valid()) return error;
    // On this and every later early return the destructor of `temporary` removes the unfinished
    // file.
    if (!write_all(temporary.fd(), text)) return "cannot write " + shown + ": " + system_text(errno);
    // The temporary file is created with 0600, so the mode is set explicitly: a replaced sidecar
    // of 0444 gets 0644. The flush comes before the naming, or a crash could leave the name on a
    // file without its text.
    if (::fchmod(temporary.fd(), mode) != 0 || ::fsync(temporary.fd()) != 0)
        return "cannot write " + shown + ": " + system_text(errno);
    // Replacing the name never writes through it: a link put there meanwhile is itself replaced.
    if (temporary.publish(name, true, error) != TemporaryFile::Published::yes) return error;
    return {};
}

}  // namespace orvanta
