#pragma once
// A view's decodes: a small pool of workers and the last few results.
//
// Every operation runs on the user-interface thread. A decode runs `work` on a
// worker; what it returns is run on the user-interface thread (through
// post_to_ui) to make the result, which is kept when its photo is still wanted
// and handed to `on_ready` (also when decoding failed: the result is then empty,
// and it is not kept). `on_ready` is never called after this object is
// destroyed. Destruction drops the queued decodes and waits for the running ones
// (one photo per worker at most), so that no worker outlives the program.
//
// Memory stays bounded: at most `capacity` results are kept, a queued decode of
// a photo that is no longer wanted is dropped before it starts, and at most as
// many decodes run at once as the pool has workers.
//
// `Result` is a handle that is cheap to copy: a wxBitmap (empty when not IsOk())
// or a shared pointer (empty when null).

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "utils/thread_pool.h"
#include "utils/ui_thread.h"

namespace orvanta {

template <class Result>
class DecodeCache {
public:
    // On a worker: decodes `path` and returns what makes the result on the
    // user-interface thread.
    using Work = std::function<std::function<Result()>(const std::string& path)>;
    using Ready = std::function<void(const std::string& path, const Result& result)>;

    static constexpr int WORKERS = 2;

    DecodeCache(Work work, std::size_t capacity, Ready on_ready, int workers = WORKERS)
        : _work(std::move(work)),
          _capacity(capacity),
          _on_ready(std::move(on_ready)),
          _pool(std::make_unique<ThreadPool>(workers)) {}
    ~DecodeCache() {
        // Posted results see the token gone.
        _life.reset();
        _pool->shutdown(true);
    }
    DecodeCache(const DecodeCache&) = delete;
    DecodeCache& operator=(const DecodeCache&) = delete;

    // The kept result of `path`, or null.
    const Result* find(const std::string& path) const {
        const auto kept =
            std::find_if(_kept.begin(), _kept.end(), [&path](const auto& entry) { return entry.first == path; });
        return kept == _kept.end() ? nullptr : &kept->second;
    }

    // Starts decoding `path` unless it is kept or already being decoded. The photo
    // counts as wanted until the next call of retain().
    void decode(const std::string& path) {
        _wanted.insert(path);
        if (find(path) || is_decoding(path)) return;
        // The task holds no reference to this object: it may outlive it.
        auto owner = _life.watch();
        _in_flight[path] = _pool->submit([this, owner, path, work = _work] {
            if (owner.expired()) return;
            auto make = work(path);
            post_to_ui(owner, [this, path, make = std::move(make)] { _on_decoded(path, make()); });
        });
    }

    // From now on only these photos are wanted: other kept results are dropped and
    // queued decodes of other photos are cancelled.
    void retain(const std::vector<std::string>& wanted) {
        _wanted = std::unordered_set<std::string>(wanted.begin(), wanted.end());
        std::erase_if(_kept, [this](const auto& entry) { return !_wanted.count(entry.first); });
        for (auto it = _in_flight.begin(); it != _in_flight.end();) {
            // A decode that has started cannot be stopped; its result is dropped on arrival.
            if (!_wanted.count(it->first) && it->second.cancel()) {
                it = _in_flight.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Drops every kept result (the files may have changed).
    void clear() { _kept.clear(); }

    std::size_t size() const { return _kept.size(); }
    bool is_decoding(const std::string& path) const { return _in_flight.count(path) > 0; }

private:
    static bool _is_empty(const Result& result) {
        if constexpr (requires { result.IsOk(); }) {
            return !result.IsOk();
        } else {
            return result == nullptr;
        }
    }

    void _on_decoded(const std::string& path, Result result) {
        _in_flight.erase(path);
        if (!_is_empty(result) && _wanted.count(path) && !find(path)) {
            if (_kept.size() >= _capacity) _kept.erase(_kept.begin());
            _kept.emplace_back(path, result);
        }
        _on_ready(path, result);
    }

    Work _work;
    std::size_t _capacity;
    Ready _on_ready;
    std::unordered_set<std::string> _wanted;
    // Oldest first, so that the oldest goes when room is needed.
    std::vector<std::pair<std::string, Result>> _kept;
    std::unordered_map<std::string, TaskHandle> _in_flight;
    std::unique_ptr<ThreadPool> _pool;
    LifeToken _life;
};

}  // namespace orvanta
