#pragma once
// Helpers for tests of the photo list controller: a decoder whose calls can be
// held back per photo (so that results arrive in an order the test chooses), a
// scan that is held at its first directory entry (a folder as slow as the test
// wants), and a recorder of the topics the controller publishes.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "controllers/decoded_photos.h"
#include "controllers/photo_manager.h"
#include "events.h"
#include "imaging/image_loader.h"

namespace orvanta::testing {

// Runs the real decoder, but a call for a held photo waits until it is released.
class DecodeGate {
public:
    void hold(const std::string& path) {
        std::lock_guard lock(_mutex);
        _held.insert(path);
    }
    void release(const std::string& path) {
        std::lock_guard lock(_mutex);
        _held.erase(path);
        _wake.notify_all();
    }
    void release_all() {
        std::lock_guard lock(_mutex);
        _held.clear();
        _wake.notify_all();
    }
    // How often decoding of `path` was asked for (held calls included).
    int calls(const std::string& path) const {
        std::lock_guard lock(_mutex);
        return static_cast<int>(std::count(_calls.begin(), _calls.end(), path));
    }
    int total_calls() const {
        std::lock_guard lock(_mutex);
        return static_cast<int>(_calls.size());
    }

    // How many decode tasks still hold the decoder, given `gate` as the test's own
    // pointer and one controller owning the decoder. A task lets go of its copy of
    // the decoder only after it has posted its result, so at 0 every decode asked
    // for has returned and its result waits in the event loop (one more turn
    // delivers it).
    static long tasks_holding(const std::shared_ptr<DecodeGate>& gate) { return gate.use_count() - 2; }

    // The decoder keeps the gate alive: workers may outlive the test's own reference.
    static PhotoDecoder decoder(const std::shared_ptr<DecodeGate>& gate) {
        return [gate](const std::string& path, int size) {
            {
                std::unique_lock lock(gate->_mutex);
                gate->_calls.push_back(path);
                gate->_wake.wait(lock, [&] { return !gate->_held.count(path); });
            }
            return load_and_scale_image(path, size);
        };
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::set<std::string> _held;
    std::vector<std::string> _calls;
};

// A scan hook that holds the scan at its first directory entry until the scan
// is told to stop or the gate is opened. It counts the entries the scan looked
// at, so a test can tell whether the scan went on after it was told to stop.
class ScanGate {
public:
    void open() {
        std::lock_guard lock(_mutex);
        _open = true;
    }
    // Whether the scan is waiting at an entry.
    bool holding() const {
        std::lock_guard lock(_mutex);
        return _holding;
    }
    int entries() const {
        std::lock_guard lock(_mutex);
        return _entries;
    }
    // Whether the scan was told to stop while it was held.
    bool saw_stop() const {
        std::lock_guard lock(_mutex);
        return _saw_stop;
    }

    // The hook keeps the gate alive: the scan thread may outlive the test's reference.
    static PhotoManager::ScanHook hook(const std::shared_ptr<ScanGate>& gate) {
        return [gate](const std::function<bool()>& stopping) {
            std::unique_lock lock(gate->_mutex);
            ++gate->_entries;
            // The stop is a flag of the scan, not of this gate: it is looked at in short turns.
            while (!gate->_open && !stopping()) {
                gate->_holding = true;
                gate->_turn.wait_for(lock, std::chrono::milliseconds(2));
            }
            gate->_holding = false;
            if (stopping()) gate->_saw_stop = true;
        };
    }

private:
    mutable std::mutex _mutex;
    std::condition_variable _turn;
    bool _open = false;
    bool _holding = false;
    bool _saw_stop = false;
    int _entries = 0;
};

// The photo list's topics, in the order published: "show:<title>|<message>",
// "hide", "list", "loaded", "grid:<0|1>".
class TopicRecorder {
public:
    TopicRecorder() {
        _subs += AppEventSubscriptions::show_progress([this](const ShowProgressPayload& p) {
            topics.push_back("show:" + p.title.value_or("") + "|" + p.message.value_or(""));
        });
        _subs += AppEventSubscriptions::hide_progress([this](const HideProgressPayload&) { topics.push_back("hide"); });
        _subs +=
            AppEventSubscriptions::photo_list_updated([this](const NoPayload&) { topics.push_back("list"); });
        _subs +=
            AppEventSubscriptions::photo_loaded([this](const NoPayload&) { topics.push_back("loaded"); });
        _subs += AppEventSubscriptions::view_grid_toggle([this](const GridPayload& p) {
            topics.push_back(std::string("grid:") + (p.is_grid.value_or(false) ? "1" : "0"));
        });
    }
    int count(const std::string& topic) const {
        return static_cast<int>(std::count(topics.begin(), topics.end(), topic));
    }
    std::vector<std::string> topics;

private:
    EventSubscriptions _subs;
};

}  // namespace orvanta::testing
