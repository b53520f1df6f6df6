#include "utils/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "utils/logger.h"

namespace orvanta {
namespace {

constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
// The byte that tells the watcher to stop; no signal has the number 0.
constexpr unsigned char STOP = 0;

// Read by the handler, which may run on any thread at any moment.
volatile std::sig_atomic_t signal_write_end = -1;
struct sigaction previous_actions[std::size(SIGNALS)];
bool replaced[std::size(SIGNALS)] = {};

extern "C" void note_signal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe drops the byte: signals are already waiting to be handled.
    [[maybe_unused]] const ssize_t written = ::write(signal_write_end, &number, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(Handler handler) : _handler(std::move(handler)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        log().error(std::string("Signals keep their default action: no pipe: ") + std::strerror(errno));
        return;
    }
    _read_end = ends[0];
    signal_write_end = ends[1];
    // The handler never waits: a pipe that is full means the signal is known already.
    ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
    _watcher = std::thread([this] { _watch(); });
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    _installed = true;
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        // A signal ignored by whoever started the program (nohup) stays ignored.
        if (::sigaction(SIGNALS[i], nullptr, &previous_actions[i]) == 0 &&
            previous_actions[i].sa_handler == SIG_IGN) {
            continue;
        }
        if (::sigaction(SIGNALS[i], &action, &previous_actions[i]) != 0) {
            log().error("Signals keep their default action: " + name_of(SIGNALS[i]) + ": " +
                        std::strerror(errno));
            _restore();
            return;
        }
        replaced[i] = true;
    }
}

TerminationSignals::~TerminationSignals() {
    _life.reset();
    if (_installed) _restore();
    if (_watcher.joinable()) {
        [[maybe_unused]] const ssize_t written = ::write(signal_write_end, &STOP, 1);
        _watcher.join();
    }
    if (_read_end >= 0) ::close(_read_end);
    if (signal_write_end >= 0) ::close(signal_write_end);
    signal_write_end = -1;
}

void TerminationSignals::_restore() {
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        if (replaced[i]) ::sigaction(SIGNALS[i], &previous_actions[i], nullptr);
        replaced[i] = false;
    }
    _installed = false;
}

void TerminationSignals::_watch() {
    for (;;) {
        unsigned char number = STOP;
        const ssize_t got = ::read(_read_end, &number, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got != 1 || number == STOP) return;
        post_to_ui(_life.watch(), [this, number] { _handler(number); });
    }
}

std::string TerminationSignals::name_of(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

}  // namespace orvanta
