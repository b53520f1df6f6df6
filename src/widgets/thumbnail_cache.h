#pragma once
// The grid's finished thumbnails and its pending loads, behind one lock.
//
// The cache is first in, first out: storing a new path when the cache is full
// evicts the entry inserted first, and reading an entry never renews it.
// Storing a path that is already there replaces its image in place. The
// capacity can change while the grid lives (it follows the window's size); a
// smaller capacity takes effect at the next store.
//
// The in-flight table holds at most one request per path: the pool task that
// loads it, with a number that tells this request from a later one for the
// same path.
//
// An entry can be provisional: a camera's small thumbnail, shown until the
// decoded one replaces it. Lookups return it like any image. A provisional
// entry whose request was withdrawn (its cell left the view before the decode
// ran) is requested again by the next find_or_request.
//
// Threads: the user-interface thread looks up, requests and cancels; pool
// workers store their results and withdraw their own requests. Every operation
// takes the one lock; none calls out while holding it except the `submit`
// callback of find_or_request, which only queues a task.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "imaging/image_loader.h"
#include "utils/thread_pool.h"

namespace orvanta {

class ThumbnailCache {
public:
    using Image = std::shared_ptr<const RgbImage>;
    using RequestId = std::uint64_t;

    static constexpr std::size_t DEFAULT_CAPACITY = 201;

    explicit ThumbnailCache(std::size_t capacity = DEFAULT_CAPACITY);

    std::size_t capacity() const;
    // At least 1.
    void set_capacity(std::size_t capacity);

    // The cached image, or null. Does not renew the entry.
    Image find(const std::string& path) const;
    void store(const std::string& path, Image image);
    // Stores a stand-in for the path, unless a final image is there already.
    void store_provisional(const std::string& path, Image image);
    bool is_provisional(const std::string& path) const;
    std::size_t size() const;
    // Cached paths, oldest first.
    std::vector<std::string> paths() const;

    // The cached image (final or provisional), or null. When there is no final
    // image and no request is pending for the path, `submit` first queues a load
    // (given the new request's number) and the request is entered in the table.
    Image find_or_request(const std::string& path, const std::function<TaskHandle(RequestId)>& submit);
    // A worker hands its request on to a further task (the decode after the
    // provisional image): if request `id` is still in the table, `submit` queues
    // the task and its handle replaces the request's, so cancelling still reaches
    // it. False, and nothing queued, when the request was withdrawn meanwhile.
    bool continue_request(const std::string& path, RequestId id, const std::function<TaskHandle()>& submit);
    // A worker's result: stores the image and withdraws the worker's own request
    // if it is still in the table (a later request for the path stays).
    void finish(const std::string& path, RequestId id, Image image);
    // Takes every request whose path is not in `keep` out of the table and hands
    // their tasks back, for the caller to cancel outside the lock.
    std::vector<TaskHandle> take_requests_except(const std::unordered_set<std::string>& keep);

    bool has_request(const std::string& path) const;
    std::size_t requests_in_flight() const;

private:
    struct Request {
        RequestId id;
        TaskHandle task;
    };
    struct Entry {
        std::string path;
        Image image;
        bool provisional = false;
    };
    using Order = std::list<Entry>;

    void store_locked(const std::string& path, Image image, bool provisional);

    mutable std::mutex _lock;
    std::size_t _capacity;
    Order _order;  // oldest first
    std::unordered_map<std::string, Order::iterator> _entries;
    std::unordered_map<std::string, Request> _in_flight;
    RequestId _next_request = 1;
};

}  // namespace orvanta
