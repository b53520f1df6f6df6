/*
 * Keeps entries in a list ordered by insertion and a map from path to list position, so lookup,
 * replacement and eviction need no walk through the list. Both must change together under the
 * lock. Pending loads sit in a separate table, so withdrawing one leaves a stored image alone. The
 * mutex isn't recursive: code already holding it uses store_locked() and must call no public
 * method that locks.
 */
#include "widgets/thumbnail_cache.h"

#include <algorithm>

namespace orvanta {

// A capacity of 0 is raised to 1, since the eviction loop would otherwise go on to read the front
// of an empty list.
ThumbnailCache::ThumbnailCache(std::size_t capacity) : _capacity(std::max<std::size_t>(1, capacity)) {}

std::size_t ThumbnailCache::capacity() const {
    std::lock_guard lock(_lock);
    return _capacity;
}

void ThumbnailCache::set_capacity(std::size_t capacity) {
    std::lock_guard lock(_lock);
    _capacity = std::max<std::size_t>(1, capacity);
}

ThumbnailCache::Image ThumbnailCache::find(const std::string& path) const {
    std::lock_guard lock(_lock);
    auto found = _entries.find(path);
    return found == _entries.end() ? nullptr : found->second->image;
}

void ThumbnailCache::store(const std::string& path, Image image) {
    std::lock_guard lock(_lock);
    store_locked(path, std::move(image), false);
}

void ThumbnailCache::store_provisional(const std::string& path, Image image) {
    std::lock_guard lock(_lock);
    auto found = _entries.find(path);
    // A camera thumbnail that arrives late must not overwrite a decoded one.
    if (found != _entries.end() && !found->second->provisional) return;
    store_locked(path, std::move(image), true);
}

bool ThumbnailCache::is_provisional(const std::string& path) const {
    std::lock_guard lock(_lock);
    auto found = _entries.find(path);
    return found != _entries.end() && found->second->provisional;
}

void ThumbnailCache::store_locked(const std::string& path, Image image, bool provisional) {
    auto found = _entries.find(path);
    if (found != _entries.end()) {
        found->second->image = std::move(image);
        found->second->provisional = provisional;
        return;
    }
    // A loop, since the capacity may have dropped: with 5 entries and a new capacity of 3 it
    // removes 3, and the new entry brings the count back to 3.
    while (_order.size() >= _capacity) {
        _entries.erase(_order.front().path);
        _order.pop_front();
    }
    _order.push_back(Entry{path, std::move(image), provisional});
    _entries.emplace(path, std::prev(_order.end()));
}

std::size_t ThumbnailCache::size() const {
    std::lock_guard lock(_lock);
    return _order.size();
}

std::vector<std::string> ThumbnailCache::paths() const {
    std::lock_guard lock(_lock);
    std::vector<std::string> paths;
    paths.reserve(_order.size());
    for (const auto& entry : _order) paths.push_back(entry.path);
    return paths;
}

ThumbnailCache::Image ThumbnailCache::find_or_request(const std::string& path,
                                                      const std::function<TaskHandle(RequestId)>& submit) {
    std::lock_guard lock(_lock);
    auto found = _entries.find(path);
    Image cached = found == _entries.end() ? nullptr : found->second->image;
    if (cached && !found->second->provisional) return cached;
    if (_in_flight.contains(path)) return cached;
    const RequestId id = _next_request++;
    // submit() runs under the lock, so a worker that starts at once waits at its first cache call
    // until the request is in the table. A submit() that called back into the cache would
    // deadlock.
    _in_flight.emplace(path, Request{id, submit(id)});
    return cached;
}

bool ThumbnailCache::continue_request(const std::string& path, RequestId id, const std::function<TaskHandle()>& submit) {
    std::lock_guard lock(_lock);
    auto request = _in_flight.find(path);
    // If request 7 was withdrawn and request 8 now stands for the path, the worker of 7 fails the
    // number check and can't replace 8's task.
    if (request == _in_flight.end() || request->second.id != id) return false;
    request->second.task = submit();
    return true;
}

void ThumbnailCache::finish(const std::string& path, RequestId id, Image image) {
    std::lock_guard lock(_lock);
    // Stored even when the request was withdrawn, so finished work is kept.
    store_locked(path, std::move(image), false);
    auto request = _in_flight.find(path);
    if (request != _in_flight.end() && request->second.id == id) _in_flight.erase(request);
}

std::vector<TaskHandle> ThumbnailCache::take_requests_except(const std::unordered_set<std::string>& keep) {
    std::vector<TaskHandle> taken;
    std::lock_guard lock(_lock);
    for (auto it = _in_flight.begin(); it != _in_flight.end();) {
        if (keep.contains(it->first)) {
            ++it;
        } else {
            taken.push_back(std::move(it->second.task));
            it = _in_flight.erase(it);
        }
    }
    return taken;
}

bool ThumbnailCache::has_request(const std::string& path) const {
    std::lock_guard lock(_lock);
    return _in_flight.contains(path);
}

std::size_t ThumbnailCache::requests_in_flight() const {
    std::lock_guard lock(_lock);
    return _in_flight.size();
}

}  // namespace orvanta
