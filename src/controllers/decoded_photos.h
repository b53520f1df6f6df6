#pragma once
// The photo list controller's decodes for the single view: a small pool of workers
// and the last few decoded photos.
//
// Owned by PhotoManager; every operation runs on the user-interface thread. A
// decode runs the decoder on a worker, and its result comes back through
// post_to_ui: the bitmap is made on the user-interface thread, kept when its photo
// is still wanted, and handed to `on_ready` (also when decoding failed: the bitmap
// is then empty, and it is not kept). `on_ready` is never called after this object
// is destroyed. Destruction drops the queued decodes and waits for the running
// ones (one photo per worker at most), so that no worker outlives the program.
//
// Memory stays bounded: at most `capacity` bitmaps are kept, a queued decode of a
// photo that is no longer wanted is dropped before it starts, and at most as many
// decodes run at once as the pool has workers.

#include <wx/bitmap.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "imaging/image_loader.h"
#include "utils/thread_pool.h"
#include "utils/ui_thread.h"

namespace orvanta {

// Decodes one photo to fit a size x size box; empty on failure. Called on workers.
using PhotoDecoder = std::function<RgbImage(const std::string& path, int size)>;

class DecodedPhotos {
public:
    using Ready = std::function<void(const std::string& path, const wxBitmap& bitmap)>;

    DecodedPhotos(PhotoDecoder decoder, std::size_t capacity, Ready on_ready);
    ~DecodedPhotos();
    DecodedPhotos(const DecodedPhotos&) = delete;
    DecodedPhotos& operator=(const DecodedPhotos&) = delete;

    // The kept bitmap of `path`, or null.
    const wxBitmap* find(const std::string& path) const;
    // Starts decoding `path` unless it is kept or already being decoded. The photo
    // counts as wanted until the next call of retain().
    void decode(const std::string& path);
    // From now on only these photos are wanted: other kept bitmaps are dropped and
    // queued decodes of other photos are cancelled.
    void retain(const std::vector<std::string>& wanted);
    // Drops every kept bitmap (the files may have changed).
    void clear();

    std::size_t size() const { return _kept.size(); }
    bool is_decoding(const std::string& path) const { return _in_flight.count(path) > 0; }

    static constexpr int WORKERS = 2;

private:
    void _on_decoded(const std::string& path, RgbImage image);

    PhotoDecoder _decoder;
    std::size_t _capacity;
    Ready _on_ready;
    std::unordered_set<std::string> _wanted;
    // Oldest first, so that the oldest goes when room is needed.
    std::vector<std::pair<std::string, wxBitmap>> _kept;
    std::unordered_map<std::string, TaskHandle> _in_flight;
    std::unique_ptr<ThreadPool> _pool;
    LifeToken _life;
};

}  // namespace orvanta
