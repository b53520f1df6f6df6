/*
 * Turns a fetch into at most two pool tasks per request: load() tries the camera thumbnail, and
 * decode() makes the final image. Tasks hold the shared state through a shared_ptr and carry their
 * own copy of the path, so they don't depend on the caller's string. The request number travels
 * with them and ties each result to its own entry in the cache's table.
 */
#include "widgets/thumbnail_loader.h"

#include <thread>
#include <utility>

#include "imaging/image_loader.h"

namespace orvanta {

std::size_t ThumbnailLoader::default_thread_count() {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors == 0 ? 4 : processors;
}

ThumbnailLoader::ThumbnailLoader(int thumbnail_size, std::function<void()> on_stored, std::size_t thread_count)
    : _shared(std::make_shared<Shared>()), _pool(thread_count) {
    _shared->on_stored = std::move(on_stored);
    _shared->thumbnail_size = thumbnail_size;
}

ThumbnailLoader::~ThumbnailLoader() { shutdown(); }

void ThumbnailLoader::tell_stored(Shared& shared) {
    // Calling an empty std::function would throw, so a loader without a callback stops here and
    // counts nothing.
    if (shared.shutting_down || !shared.on_stored) return;
    ++shared.stored_calls;
    shared.on_stored();
}

void ThumbnailLoader::load(const std::shared_ptr<Shared>& shared, ThreadPool* pool, const std::string& path,
                           ThumbnailCache::RequestId id) {
    if (shared->shutting_down) return;
    // A provisional entry means the camera thumbnail was read before: decode now.
    if (!shared->cache.find(path)) {
        RgbImage quick = load_quick_thumbnail(path, shared->thumbnail_size);
        if (!quick.empty()) {
            shared->cache.store_provisional(path, std::make_shared<const RgbImage>(std::move(quick)));
            ++shared->quick_stored;
            tell_stored(*shared);
            // The outer lambda may capture by reference because continue_request() runs it before
            // returning; the inner one outlives this call and so copies.
            shared->cache.continue_request(path, id, [&] {
                return pool->submit([shared, path, id] { decode(shared, path, id); });
            });
            return;
        }
    }
    decode(shared, path, id);
}

void ThumbnailLoader::decode(const std::shared_ptr<Shared>& shared, const std::string& path,
                             ThumbnailCache::RequestId id) {
    if (shared->shutting_down) return;
    auto image = std::make_shared<const RgbImage>(load_thumbnail(path, shared->thumbnail_size));
    // Stored before the callback, so a repaint that it triggers finds the final image.
    shared->cache.finish(path, id, std::move(image));
    tell_stored(*shared);
}

ThumbnailCache::Image ThumbnailLoader::fetch(const std::string& path) {
    return _shared->cache.find_or_request(path, [this, &path](ThumbnailCache::RequestId id) {
        ++_loads_queued;
        return _pool.submit([shared = _shared, pool = &_pool, path, id] { load(shared, pool, path, id); });
    });
}

std::size_t ThumbnailLoader::cancel_except(const std::unordered_set<std::string>& visible) {
    std::size_t dropped = 0;
    for (TaskHandle& task : _shared->cache.take_requests_except(visible)) {
        // The cache's lock is already released here; only tasks that cancel() reports as cancelled
        // are counted.
        if (task.cancel()) ++dropped;
    }
    _loads_dropped += dropped;
    return dropped;
}

void ThumbnailLoader::shutdown() {
    _shared->shutting_down = true;
    _pool.shutdown(true);
}

}  // namespace orvanta
