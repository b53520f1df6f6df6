#pragma once
// A lock file beside a file, telling every other program that takes the same
// lock that the file has a writer, and who that writer is.
//
// The lock is the hidden file ".<name>.lock" in the locked file's folder (links
// resolved, so that every path to one file finds one lock). It holds its owner:
// process id, host name, the host's boot and the process's start, and when the
// lock was taken. It is made with O_CREAT|O_EXCL and held with flock() for as
// long as this object lives; release (or the destructor) removes it. The
// kernel lets go of a flock() when its process ends however it ends, so a lock
// file left by a crashed or killed program has no flock() on it and is taken
// over silently. On a file system without flock() (some network drives) the
// owner written in the file decides instead: a lock whose process is gone from
// this host (or whose host has restarted since) is taken over; one from another
// host cannot be checked and counts as held.
//
// Not thread-safe: one thread uses one LockFile. Two LockFiles on one file in
// one process exclude each other like two programs do.

#include <string>

namespace orvanta {

struct LockOwner {
    long pid = 0;
    std::string host;
    // Local time at which the lock was taken, "YYYY-MM-DD HH:MM:SS".
    std::string since;
    // Which run of the host and which start of the process: a restarted host or
    // a process id used again does not keep a dead owner's lock.
    std::string boot_id;
    long long process_start = 0;

    // Whether the lock file told who its owner is (a lock being made, or a
    // damaged one, does not).
    bool known() const { return pid > 0; }
};

// This program, as a lock it takes names it.
LockOwner this_program();

// Whether the owner's process may still run: false only when it surely does not
// (gone from this host, or its host has restarted since). An owner on another
// host cannot be checked and may run.
bool owner_may_run(const LockOwner& owner);

class LockFile {
public:
    enum class State {
        held,            // this object holds the lock
        held_elsewhere,  // a running program holds it: owner() tells which
        unavailable,     // no lock could be made (a folder not ours to write): error() says why
    };

    // Holds nothing: unavailable, with no path.
    LockFile() = default;
    ~LockFile();
    LockFile(LockFile&& other) noexcept;
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Takes the lock of `target` (which need not exist yet). Never blocks: a
    // lock held elsewhere is reported at once.
    static LockFile take(const std::string& target);
    // The lock file's path for `target`.
    static std::string path_for(const std::string& target);

    State state() const { return _state; }
    bool held() const { return _state == State::held; }
    // held: this program; held_elsewhere: the other one (possibly not known()).
    const LockOwner& owner() const { return _owner; }
    const std::string& path() const { return _path; }
    const std::string& error() const { return _error; }
    // Whether the kernel guards the held lock; false on a file system without
    // flock(), where only the owner written in the file guards it.
    bool kernel_lock() const { return _kernel_lock; }

    // Lets go of the lock and removes its file (when it is still this lock's).
    void release();

private:
    int _fd = -1;
    State _state = State::unavailable;
    LockOwner _owner;
    std::string _path;
    std::string _error;
    bool _kernel_lock = false;
};

}  // namespace orvanta
