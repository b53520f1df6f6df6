#pragma once
// SIGTERM (logout, shutdown, `kill`), SIGINT (Ctrl+C in a terminal) and SIGHUP
// (the terminal closed) turned into a call on the user-interface thread, so that
// the program can close in order instead of dying where it stands.
//
// The signal handler only writes the signal's number into a pipe (all a handler
// may safely do); a watcher thread reads it and posts the call with post_to_ui.
// A second signal while the first is handled is passed on the same way, and the
// callee decides (it may ignore it).
//
// One object at a time; made and destroyed on the user-interface thread. The
// destructor puts the previous handlers back, stops the watcher and drops calls
// still on their way.

#include <functional>
#include <string>
#include <thread>

#include "utils/ui_thread.h"

namespace orvanta {

class TerminationSignals {
public:
    // Called on the user-interface thread with the signal's number.
    using Handler = std::function<void(int signal)>;

    // Installs the handlers. When the pipe or a handler cannot be set up, the
    // signals keep their default action and the log says why.
    explicit TerminationSignals(Handler handler);
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether the handlers are in place.
    bool installed() const { return _installed; }

    // "SIGTERM", "SIGINT", "SIGHUP", or "signal N".
    static std::string name_of(int signal);

private:
    void _watch();
    void _restore();

    Handler _handler;
    int _read_end = -1;
    bool _installed = false;
    std::thread _watcher;
    LifeToken _life;
};

}  // namespace orvanta
