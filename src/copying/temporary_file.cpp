/*
 * Writes a file under a hidden temporary name and gives it its final name in one step, so that
 * nobody sees a half-written file there. create makes and locks the file, the caller fills it
 * through its descriptor, and publish renames it and flushes the folder; a file that is not
 * published is removed by discard, which the destructor calls. The lock marks a file as in use:
 * remove_stale_temporaries deletes only files with such a name whose lock it can get.
 */
#include "copying/temporary_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <random>
#include <system_error>

namespace orvanta {
namespace {

constexpr const char* MARK = ".orvanta-";
// Must stay the length of MARK: is_our_temporary_name counts back from the end of a name with it.
constexpr std::size_t MARK_LENGTH = 9;
constexpr std::size_t RANDOM_LENGTH = 6;
// is_our_temporary_name accepts just these ranges; a letter added here must be added there, or
// leftovers with it are never cleaned up.
constexpr const char RANDOM_LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Leaves room within a file name's 255 bytes for the dot, the mark and the random part.
constexpr std::size_t NAME_KEPT = 200;

// The first `limit` bytes of a UTF-8 name, not cut inside a character.
std::string cut_name(const std::string& name, std::size_t limit) {
    // A kept part of 200 bytes makes a name of 1 + 200 + 9 + 6 = 216 bytes. When the limit falls
    // on the second byte of a character that starts at 199, the loop below steps back and keeps
    // 199 bytes.
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

std::string random_part() {
    // One engine for each thread, so threads draw names without a lock.
    thread_local std::mt19937 engine{std::random_device{}()};
    // Both bounds are inclusive and sizeof counts the closing zero: 62 letters give 63 - 2 = 61,
    // the last index.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof RANDOM_LETTERS - 2);
    std::string part(RANDOM_LENGTH, 'x');
    for (char& letter : part) letter = RANDOM_LETTERS[pick(engine)];
    return part;
}

// Whether `name` in the folder still is the file open as `fd` (not removed or
// replaced by someone else meanwhile).
bool name_is_file(int folder_fd, const std::string& name, int fd) {
    struct stat named {};
    struct stat open {};
    return ::fstatat(folder_fd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0 &&
           named.st_ino == open.st_ino && named.st_dev == open.st_dev;
}

// Where the kernel refuses RENAME_NOREPLACE: a hard link fails on a name that
// exists; where links are refused too (FAT), a rename after a look, which
// leaves only a moment in which a file could appear.
TemporaryFile::Published publish_without_flag(int folder_fd, const std::string& from, const std::string& to,
                                              std::string& error) {
    // linkat never replaces an existing name, which gives the same promise as the refused flag.
    // The file then has two names until the temporary one is removed.
    if (::linkat(folder_fd, from.c_str(), folder_fd, to.c_str(), 0) == 0) {
        ::unlinkat(folder_fd, from.c_str(), 0);
        return TemporaryFile::Published::yes;
    }
    if (errno == EEXIST) return TemporaryFile::Published::name_taken;
    struct stat there {};
    // Links failed for another reason than a taken name, so the name is looked at before a rename,
    // which would replace a file there.
    if (::fstatat(folder_fd, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return TemporaryFile::Published::name_taken;
    // errno now comes from fstatat: only ENOENT says that the name is free. Any other error ends
    // in the text below, as does a failed rename with its own errno.
    if (errno == ENOENT && ::renameat(folder_fd, from.c_str(), folder_fd, to.c_str()) == 0)
        return TemporaryFile::Published::yes;
    error = "cannot name the copy " + to + ": " + system_text(errno);
    return TemporaryFile::Published::failed;
}

}  // namespace

// The folder's descriptor is borrowed and never closed here; it must stay open as long as this
// object may publish or discard.
TemporaryFile::TemporaryFile(int folder_fd, FileHandle handle, std::string name)
    : _folder_fd(folder_fd), _handle(std::move(handle)), _name(std::move(name)) {}

// The moved-from object is left without a valid handle, so its discard does nothing and the file
// stays with the new owner.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : _folder_fd(other._folder_fd), _handle(std::move(other._handle)), _name(std::move(other._name)) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is removed first; once its name is overwritten nothing here could
        // find it again.
        discard();
        _folder_fd = other._folder_fd;
        _handle = std::move(other._handle);
        _name = std::move(other._name);
    }
    return *this;
}

TemporaryFile::~TemporaryFile() { discard(); }

TemporaryFile TemporaryFile::create(int folder_fd, const std::string& final_name, std::string& error) {
    const std::string stem = "." + cut_name(final_name, NAME_KEPT) + MARK;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_EXCL fails on a name that exists, and the next attempt draws another one. Mode 0600
        // keeps the unfinished file to its owner.
        std::string name = stem + random_part();
        FileHandle handle(
            ::openat(folder_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!handle.valid()) {
            if (errno == EEXIST) continue;
            error = "cannot write in the folder of " + final_name + ": " + system_text(errno);
            return {};
        }
        // Another copy's clean-up may have found the file in the moment before
        // it was locked, taken it for a leftover and removed it: then it is made again.
        if (::flock(handle.get(), LOCK_EX) != 0) {
            error = "cannot lock a temporary file for " + final_name + ": " + system_text(errno);
            ::unlinkat(folder_fd, name.c_str(), 0);
            return {};
        }
        // Checked only once the lock is held, since from then on a clean-up skips the file. When
        // the check fails, the handle closes at the end of this turn and a new name is tried. The
        // lock lasts while the handle is open.
        if (name_is_file(folder_fd, name, handle.get()))
            return TemporaryFile(folder_fd, std::move(handle), name);
    }
    error = "cannot make a temporary file for " + final_name;
    return {};
}

TemporaryFile::Published TemporaryFile::publish(const std::string& final_name, bool replace,
                                                std::string& error) {
    Published outcome = Published::yes;
    // With `replace` an existing file gives way to the new one in a single step; without it an
    // existing name must survive, and the outcome is name_taken.
    if (replace) {
        if (::renameat(_folder_fd, _name.c_str(), _folder_fd, final_name.c_str()) != 0) {
            error = "cannot name the file " + final_name + ": " + system_text(errno);
            return Published::failed;
        }
    } else if (::renameat2(_folder_fd, _name.c_str(), _folder_fd, final_name.c_str(), RENAME_NOREPLACE) !=
               0) {
        // The temporary file keeps its name and handle, so publish can be called again with
        // another final name.
        if (errno == EEXIST) return Published::name_taken;
        // These errors mean that the kernel or file system does not know the flag, so the slower
        // ways are tried; others are real failures.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
            error = "cannot name the copy " + final_name + ": " + system_text(errno);
            return Published::failed;
        }
        outcome = publish_without_flag(_folder_fd, _name, final_name, error);
        if (outcome != Published::yes) return outcome;
    }
    // The temporary name no longer exists. Clearing it and closing the handle, which also lets go
    // of the lock, leaves discard nothing to remove.
    _name.clear();
    _handle.reset();
    // A rename is kept in the folder, so flushing the file alone would not make the new name
    // survive a power loss.
    if (const int failure = sync_folder(_folder_fd)) {
        error = "cannot flush the folder of " + final_name + " to disk: " + system_text(failure);
        return Published::failed;
    }
    return Published::yes;
}

void TemporaryFile::discard() {
    if (!_handle.valid()) return;
    // The name is removed only while it still leads to this very file; someone else's file put
    // there meanwhile is left alone.
    if (!_name.empty() && name_is_file(_folder_fd, _name, _handle.get()))
        ::unlinkat(_folder_fd, _name.c_str(), 0);
    _name.clear();
    _handle.reset();
}

bool is_our_temporary_name(const std::string& name) {
    // At least 17 bytes: the dot, one byte of the final name, the mark and the random part. In
    // ".a.jpg.orvanta-Ab3xYz", 21 bytes long, the mark is looked for at 21 - 6 - 9 = 6.
    if (name.size() < 2 + MARK_LENGTH + RANDOM_LENGTH || name[0] != '.') return false;
    const std::size_t mark = name.size() - RANDOM_LENGTH - MARK_LENGTH;
    if (name.compare(mark, MARK_LENGTH, MARK) != 0) return false;
    for (std::size_t i = name.size() - RANDOM_LENGTH; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

void remove_stale_temporaries(int folder_fd) {
    // closedir closes the descriptor its listing was made from, so the listing gets a duplicate
    // and the caller's stays open.
    const int listing_fd = ::dup(folder_fd);
    if (listing_fd < 0) return;
    DIR* listing = ::fdopendir(listing_fd);
    if (!listing) {
        ::close(listing_fd);
        return;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!is_our_temporary_name(name)) continue;
        // A matching name may belong to anything: a link is not followed, and a FIFO cannot make
        // the open wait before the kind is checked.
        FileHandle file(::openat(folder_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // Does not wait: a lock held elsewhere means that a copy is still writing the file. The
        // lock of a process that ended is gone, so its leftover can be taken.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // Between the listing and the lock the file may have been published or its name reused, so
        // the name is compared once more while the lock is held.
        if (name_is_file(folder_fd, name, file.get())) ::unlinkat(folder_fd, name.c_str(), 0);
    }
    ::closedir(listing);
}

int sync_folder(int folder_fd) {
    // EINVAL comes from file systems that cannot flush a folder; that counts as done, or no copy
    // could succeed there.
    if (::fsync(folder_fd) == 0 || errno == EINVAL) return 0;
    return errno;
}

}  // namespace orvanta
