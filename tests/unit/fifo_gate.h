#pragma once
// Photos that hold a copy in mid-flight: each is a FIFO, and a copy job that
// opens one for reading waits there until the gate is released. The job then
// fails, a FIFO being no regular file. With as many FIFOs as the copy has
// threads, every thread waits and the jobs behind them cannot start.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace orvanta::testing {

class FifoGate {
public:
    FifoGate() = default;
    FifoGate(const FifoGate&) = delete;
    FifoGate& operator=(const FifoGate&) = delete;

    ~FifoGate() {
        release();
        // A writer whose FIFO no job opened (the job was dropped) waits for a
        // reader: this one lets it go.
        std::vector<int> readers;
        for (const std::string& path : _paths) readers.push_back(::open(path.c_str(), O_RDONLY | O_NONBLOCK));
        for (std::thread& writer : _writers) writer.join();
        for (int fd : readers) {
            if (fd >= 0) ::close(fd);
        }
    }

    // Makes a FIFO at `path` (its folder must exist) and returns the path.
    std::string add(const std::string& path) {
        ::mkfifo(path.c_str(), 0644);
        _paths.push_back(path);
        return path;
    }

    // Lets each job that waits on a FIFO, or comes to one later, go on. Returns at once.
    void release() {
        if (!_writers.empty()) return;
        for (const std::string& path : _paths) {
            _writers.emplace_back([path] {
                const int fd = ::open(path.c_str(), O_WRONLY);
                if (fd >= 0) ::close(fd);
            });
        }
    }

private:
    std::vector<std::string> _paths;
    std::vector<std::thread> _writers;
};

}  // namespace orvanta::testing
