#pragma once
// Another program holding a file's lock: a child process that takes the lock,
// says how that went, and keeps it until it is let go of or killed.

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "utils/lock_file.h"
#include "utils/logger.h"

namespace orvanta::testing {

class LockHolder {
public:
    // Forks the child and waits until it has tried to take the lock of `target`.
    explicit LockHolder(const std::string& target) {
        int told[2], release[2];
        if (::pipe(told) != 0 || ::pipe(release) != 0) return;
        _pid = ::fork();
        if (_pid == 0) {
            log().set_level(spdlog::level::off);
            ::close(told[0]);
            ::close(release[1]);
            LockFile lock = LockFile::take(target);
            const char state = lock.held()                                       ? 'h'
                               : lock.state() == LockFile::State::held_elsewhere ? 'e'
                                                                                 : 'u';
            (void)!::write(told[1], &state, 1);
            char any;
            // Until the test lets go of this end (or kills this process).
            while (::read(release[0], &any, 1) > 0) {
            }
            lock.release();
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(release[0]);
        _release = release[1];
        if (_pid < 0 || ::read(told[0], &_state, 1) != 1) _state = '?';
        ::close(told[0]);
    }
    ~LockHolder() { let_go(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    pid_t pid() const { return _pid; }
    bool holds() const { return _state == 'h'; }

    // The child lets go of the lock as a program closing the project does, and ends.
    void let_go() { end(false); }
    // The child is killed: its lock file stays behind, held by nobody.
    void kill() { end(true); }

private:
    void end(bool killed) {
        if (_pid <= 0) return;
        if (killed) ::kill(_pid, SIGKILL);
        ::close(_release);
        ::waitpid(_pid, nullptr, 0);
        _pid = -1;
    }

    pid_t _pid = -1;
    int _release = -1;
    char _state = '?';
};

}  // namespace orvanta::testing
