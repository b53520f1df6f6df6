#pragma once
// Loads the grid's thumbnails on a pool of worker threads into a ThumbnailCache.
//
// The user-interface thread asks for a path with fetch(): a cached thumbnail
// comes back at once; otherwise one load is queued for the path (never two) and
// the caller draws a placeholder. When cells leave the view, cancel_except()
// drops the queued loads of every path not in view; a load already running
// finishes and is cached.
//
// A file that holds a camera thumbnail (load_quick_thumbnail) has it stored as
// a provisional entry and `on_stored` called first, so that the cell shows it
// at once. Its decode is then queued as a task of its own behind the loads
// already waiting, so that a whole screen of cells shows camera thumbnails
// before any full decode holds a worker. The decoded thumbnail replaces the
// camera's in the same cache entry, which a repaint swaps in whole. While the
// entry is provisional, the path's request stays in flight (has_request) and
// cancel_except can drop its decode; the next fetch of the path asks again.
//
// Each load ends at once if the loader is shutting down; otherwise it decodes
// the thumbnail (upright, 8-bit RGB; a red square for a file that cannot be
// read, cached like any other), stores it, and then, unless shutting down,
// calls `on_stored` on the worker thread. `on_stored` must only hand work to the
// user-interface thread (post_to_ui); it is never called after shutdown() has
// returned.
//
// shutdown() (also run by the destructor) raises the shutting-down flag first,
// then shuts the pool down, dropping every queued load and waiting for the
// running ones. Workers share the cache and the flag with this object, so they
// never reach freed memory.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>

#include "utils/thread_pool.h"
#include "widgets/thumbnail_cache.h"

namespace orvanta {

class ThumbnailLoader {
public:
    // One worker per processor (4 when that number is unknown).
    static std::size_t default_thread_count();

    ThumbnailLoader(int thumbnail_size, std::function<void()> on_stored,
                    std::size_t thread_count = default_thread_count());
    ~ThumbnailLoader();
    ThumbnailLoader(const ThumbnailLoader&) = delete;
    ThumbnailLoader& operator=(const ThumbnailLoader&) = delete;

    // User-interface thread. The cached thumbnail, or null once a load is queued
    // (or already pending) for the path.
    ThumbnailCache::Image fetch(const std::string& path);
    // User-interface thread. Drops the pending loads of paths not in `visible`;
    // returns how many were dropped before they started.
    std::size_t cancel_except(const std::unordered_set<std::string>& visible);

    void shutdown();
    bool shutting_down() const { return _shared->shutting_down.load(); }

    ThumbnailCache& cache() { return _shared->cache; }
    const ThumbnailCache& cache() const { return _shared->cache; }

    // Counts since construction, for tests and benchmarks.
    std::size_t loads_queued() const { return _loads_queued; }
    std::size_t loads_dropped() const { return _loads_dropped; }
    // How many camera thumbnails were stored ahead of their real thumbnail.
    std::size_t quick_thumbnails_stored() const { return _shared->quick_stored.load(); }
    // How many times `on_stored` has been called, counted by the workers in the
    // state they share with this object. The pointer keeps that state alive, so a
    // test can still read the count after the loader is gone; while any load task
    // remains, it holds the state too (use_count() above 1).
    std::shared_ptr<const std::atomic<std::size_t>> stored_calls() const {
        return {_shared, &_shared->stored_calls};
    }

private:
    struct Shared {
        ThumbnailCache cache;
        std::atomic<bool> shutting_down{false};
        std::atomic<std::size_t> stored_calls{0};
        std::atomic<std::size_t> quick_stored{0};
        std::function<void()> on_stored;
        int thumbnail_size = 0;
    };
    // The first task of a request: the camera thumbnail when there is one, with
    // the decode handed on to a second task; otherwise the decode itself. The
    // pool outlives every task it runs.
    static void load(const std::shared_ptr<Shared>& shared, ThreadPool* pool, const std::string& path,
                     ThumbnailCache::RequestId id);
    static void decode(const std::shared_ptr<Shared>& shared, const std::string& path, ThumbnailCache::RequestId id);
    static void tell_stored(Shared& shared);

    std::shared_ptr<Shared> _shared;
    ThreadPool _pool;
    std::size_t _loads_queued = 0;
    std::size_t _loads_dropped = 0;
};

}  // namespace orvanta
