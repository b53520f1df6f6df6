#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/broken_photo_tile.h"
#include "test_support.h"
#include "widgets/thumbnail_cache.h"
#include "widgets/thumbnail_loader.h"

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

// Each call allocates a new image, so two results of the same size are still different pointers.
// The tests rely on this when they compare pointers to tell which image the cache holds.
ThumbnailCache::Image image_of(int side) {
    return std::make_shared<const RgbImage>(RgbImage::filled(side, side, 1, 2, 3));
}

std::string photo(int i) { return "/photos/IMG_" + std::to_string(i) + ".jpg"; }

// Counts the loads that a loader has stored, and lets a test wait for them.
class StoredCounter {
public:
    // The returned function keeps a pointer to this counter and is called from the loader's side,
    // so the counter must outlive the loader. The tests ensure that by declaring it first, since
    // locals are destroyed in reverse order.
    std::function<void()> callback() {
        return [this] {
            std::lock_guard lock(_mutex);
            ++_count;
            _changed.notify_all();
        };
    }
    // The count is a running total that is never reset, so a second wait must include the loads
    // already counted. Returns false if the timeout passes first.
    bool wait_for(int count, std::chrono::seconds timeout = 30s) {
        std::unique_lock lock(_mutex);
        // The predicate is checked before sleeping, so a load stored before this call is not
        // missed.
        return _changed.wait_for(lock, timeout, [&] { return _count >= count; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    int _count = 0;
};

}  // namespace

TEST(ThumbnailCache, The202ndStoreEvictsTheOldestAndReadsDoNotRenew) {
    ThumbnailCache cache;
    ASSERT_EQ(cache.capacity(), 201u);
    for (int i = 0; i < 201; ++i) cache.store(photo(i), image_of(4));
    EXPECT_EQ(cache.size(), 201u);
    // Reading the oldest entry (many times) must not save it.
    for (int n = 0; n < 5; ++n) ASSERT_NE(cache.find(photo(0)), nullptr);
    // The cache is full with photos 0 to 200, so this store pushes out photo 0 and leaves 1 to
    // 201.
    cache.store(photo(201), image_of(4));
    EXPECT_EQ(cache.size(), 201u);
    EXPECT_EQ(cache.find(photo(0)), nullptr);
    EXPECT_NE(cache.find(photo(1)), nullptr);
    EXPECT_EQ(cache.paths().front(), photo(1));
    EXPECT_EQ(cache.paths().back(), photo(201));
}

TEST(ThumbnailCache, StoringAPathAgainReplacesItsImageInPlace) {
    ThumbnailCache cache(3);
    cache.store("a", image_of(4));
    cache.store("b", image_of(4));
    // Kept in a variable so that the lookup below can be compared by pointer with the image stored
    // second.
    const auto newer = image_of(8);
    cache.store("a", newer);
    EXPECT_EQ(cache.find("a"), newer);
    EXPECT_EQ(cache.paths(), (std::vector<std::string>{"a", "b"})) << "kept its place";
    cache.store("c", image_of(4));
    // "c" filled the third slot, so "d" needs an eviction. It takes "a", although the image of "a"
    // is newer than that of "b".
    cache.store("d", image_of(4));
    EXPECT_EQ(cache.paths(), (std::vector<std::string>{"b", "c", "d"})) << "still the oldest";
}

TEST(ThumbnailCache, ASmallerCapacityTakesEffectAtTheNextStore) {
    ThumbnailCache cache(5);
    for (const char* p : {"a", "b", "c", "d", "e"}) cache.store(p, image_of(4));
    cache.set_capacity(2);
    // Lowering the capacity evicts nothing by itself. The next store then removes as many as
    // needed: five entries plus "f" shrink to two, so "a" to "d" go together.
    EXPECT_EQ(cache.size(), 5u);
    cache.store("f", image_of(4));
    EXPECT_EQ(cache.paths(), (std::vector<std::string>{"e", "f"}));
}

TEST(ThumbnailCache, OneRequestPerPathAndWorkersWithdrawOnlyTheirOwn) {
    ThumbnailCache cache;
    int submitted = 0;
    std::vector<ThumbnailCache::RequestId> ids;
    // Starts no work and returns an empty handle. The ids it collects let the test finish each
    // request by hand, in whatever order it wants.
    auto submit = [&](ThumbnailCache::RequestId id) {
        ++submitted;
        ids.push_back(id);
        return TaskHandle();
    };
    EXPECT_EQ(cache.find_or_request("a", submit), nullptr);
    EXPECT_EQ(cache.find_or_request("a", submit), nullptr);
    EXPECT_EQ(submitted, 1) << "a pending load is not queued twice";
    EXPECT_TRUE(cache.has_request("a"));

    // The view moved away and back: the first request was withdrawn, a second one made.
    EXPECT_EQ(cache.take_requests_except({}).size(), 1u);
    cache.find_or_request("a", submit);
    ASSERT_EQ(ids.size(), 2u);
    // The first (running) load finishes: it is cached, but the second request stays.
    const auto first = image_of(4);
    // The id is that of the withdrawn request, so the image is accepted but the pending entry,
    // which belongs to ids[1], must survive. Matching by path alone would remove it.
    cache.finish("a", ids[0], first);
    EXPECT_EQ(cache.find("a"), first);
    EXPECT_TRUE(cache.has_request("a"));
    cache.finish("a", ids[1], image_of(4));
    EXPECT_FALSE(cache.has_request("a"));
    EXPECT_NE(cache.find_or_request("a", submit), nullptr);
    EXPECT_EQ(submitted, 2) << "a cached path is not loaded again";
}

TEST(ThumbnailCache, AProvisionalImageStandsInUntilTheFinalOneAndIsAskedForAgainWhenDropped) {
    ThumbnailCache cache;
    std::vector<ThumbnailCache::RequestId> ids;
    auto submit = [&](ThumbnailCache::RequestId id) {
        ids.push_back(id);
        return TaskHandle();
    };
    int continued = 0;
    auto continuation = [&] {
        ++continued;
        return TaskHandle();
    };
    const auto camera = image_of(2);
    EXPECT_EQ(cache.find_or_request("a", submit), nullptr);
    cache.store_provisional("a", camera);
    EXPECT_TRUE(cache.is_provisional("a"));
    EXPECT_EQ(cache.find_or_request("a", submit), camera) << "shown while its decode is pending";
    EXPECT_EQ(ids.size(), 1u);
    // The id still belongs to the pending request, so the continuation is called, once.
    EXPECT_TRUE(cache.continue_request("a", ids[0], continuation));

    // The cell left the view: the decode is dropped, the stand-in stays and the
    // next look asks for the decode again.
    cache.take_requests_except({});
    EXPECT_FALSE(cache.continue_request("a", ids[0], continuation)) << "a withdrawn request is not continued";
    EXPECT_EQ(continued, 1);
    EXPECT_EQ(cache.find_or_request("a", submit), camera);
    ASSERT_EQ(ids.size(), 2u);

    const auto real = image_of(4);
    cache.finish("a", ids[1], real);
    EXPECT_FALSE(cache.is_provisional("a"));
    cache.store_provisional("a", camera);
    EXPECT_EQ(cache.find("a"), real) << "a stand-in never replaces the final image";
    EXPECT_EQ(cache.find_or_request("a", submit), real);
    EXPECT_EQ(ids.size(), 2u);
}

TEST(ThumbnailCache, TakingRequestsKeepsThoseInView) {
    ThumbnailCache cache;
    auto submit = [](ThumbnailCache::RequestId) { return TaskHandle(); };
    for (const char* p : {"a", "b", "c"}) cache.find_or_request(p, submit);
    EXPECT_EQ(cache.take_requests_except({"b"}).size(), 2u);
    EXPECT_EQ(cache.requests_in_flight(), 1u);
    EXPECT_TRUE(cache.has_request("b"));
}

TEST(ThumbnailLoader, LoadsLeavingTheViewAreDroppedAndComeBackWhenAskedAgain) {
    const std::string slow = std::string(ORVANTA_TEST_DATA) + "/views/slow_20mp.png";
    ASSERT_TRUE(std::filesystem::exists(slow)) << slow << " is missing: run scripts/setup";
    orvanta::testing::TempDir dir("grid_loads");
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        paths.push_back(dir.file("p" + std::to_string(i) + ".png"));
        // Twelve links to one file give twelve distinct cache keys with the same slow decode
        // behind each.
        std::filesystem::create_symlink(slow, paths.back());
    }
    StoredCounter stored;
    ThumbnailLoader loader(160, stored.callback(), 1);
    for (const auto& p : paths) EXPECT_EQ(loader.fetch(p), nullptr);
    EXPECT_EQ(loader.loads_queued(), 12u);
    // All cells scroll out of view at once: the one worker has started one load at most.
    const std::size_t dropped = loader.cancel_except({});
    // With a single worker, at most one of the twelve loads can have left the queue, so at least
    // 12 - 1 = 11 are dropped.
    EXPECT_GE(dropped, 11u);
    EXPECT_EQ(loader.cache().requests_in_flight(), 0u);
    const int ran = static_cast<int>(12 - dropped);
    // A load that had already started is not interrupted. Waiting for it here makes the cache size
    // below exact.
    if (ran > 0) ASSERT_TRUE(stored.wait_for(ran));
    EXPECT_EQ(loader.cache().size(), static_cast<std::size_t>(ran)) << "dropped loads never ran";

    // Scrolling back asks again, and every thumbnail arrives.
    for (const auto& p : paths) loader.fetch(p);
    // Twelve is right whichever way the race went: with one load finished earlier, that path is
    // already cached and 11 more are stored; with none, all 12 are.
    ASSERT_TRUE(stored.wait_for(12));
    for (const auto& p : paths) {
        const auto thumb = loader.cache().find(p);
        ASSERT_NE(thumb, nullptr) << p;
        EXPECT_EQ(thumb->width(), 160);
        EXPECT_EQ(thumb->height(), 128);
    }
}

TEST(ThumbnailLoader, AnUnreadableFileIsCachedAsTheBrokenPhotoTile) {
    orvanta::testing::TempDir dir("grid_broken");
    const std::string broken = dir.file("broken.jpg");
    orvanta::testing::write_bytes(broken, "not a photo");
    StoredCounter stored;
    ThumbnailLoader loader(160, stored.callback(), 1);
    loader.fetch(broken);
    ASSERT_TRUE(stored.wait_for(1));
    const auto thumb = loader.fetch(broken);
    ASSERT_NE(thumb, nullptr);
    ASSERT_EQ(thumb->width(), 160);
    const RgbImage tile = broken_photo_tile(160);
    EXPECT_TRUE(std::equal(tile.data(), tile.data() + tile.byte_size(), thumb->data()));
    // This counts loads ever queued, not those now waiting, so it would be 2 if the second fetch
    // had submitted another.
    EXPECT_EQ(loader.loads_queued(), 1u) << "a failed photo is not retried while cached";
}

TEST(ThumbnailLoader, ShutdownDropsQueuedLoadsAndNothingIsReportedAfterwards) {
    const std::string slow = std::string(ORVANTA_TEST_DATA) + "/views/slow_20mp.png";
    ASSERT_TRUE(std::filesystem::exists(slow)) << slow << " is missing: run scripts/setup";
    orvanta::testing::TempDir dir("grid_shutdown");
    std::atomic<int> reported{0};
    ThumbnailLoader loader(160, [&] { ++reported; }, 1);
    for (int i = 0; i < 6; ++i) {
        const std::string p = dir.file("p" + std::to_string(i) + ".png");
        std::filesystem::create_symlink(slow, p);
        loader.fetch(p);
    }
    // Give the worker time to be inside its first decode, so that shutdown finds it running.
    std::this_thread::sleep_for(50ms);
    loader.shutdown();
    EXPECT_TRUE(loader.shutting_down());
    // Taken after shutdown has returned, as the baseline for the check after the sleep.
    const int at_shutdown = reported;
    EXPECT_LE(loader.cache().size(), 1u) << "queued loads were dropped";
    // A load may be cached without being reported, but not reported without being cached.
    EXPECT_LE(at_shutdown, static_cast<int>(loader.cache().size()));
    // Leaves time for a late callback to show itself; without the pause the comparison would pass
    // trivially.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(reported, at_shutdown) << "nothing is reported once shutdown has returned";
}
