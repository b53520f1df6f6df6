#pragma once
// How many decoded pixels the analysis' workers may hold at once. Each worker
// holds its photo whole (8-bit BGR and grey, some 4 to 7 bytes a pixel) while
// it checks it, and a photo may declare up to MAX_PHOTO_PIXELS: four workers on
// four such photos would hold 4 GB. A worker reserves its photo's declared
// pixels before decoding it and keeps them until its check is done; while the
// reservations would exceed the budget, it waits. A photo larger than the whole
// budget waits until nothing else is reserved and then runs alone. Workers are
// let in in the order they asked, so a large photo is not passed over for good
// by the small ones behind it.
//
// Any thread; reserve() may wait, release never does. A Reservation is a
// plain value that gives its pixels back when it goes, on any thread.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace orvanta {

class PixelBudget {
public:
    explicit PixelBudget(long long capacity) : _capacity(capacity) {}
    PixelBudget(const PixelBudget&) = delete;
    PixelBudget& operator=(const PixelBudget&) = delete;

    class Reservation {
    public:
        Reservation() = default;
        Reservation(Reservation&& other) noexcept;
        Reservation& operator=(Reservation&& other) noexcept;
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        ~Reservation();

    private:
        friend class PixelBudget;
        Reservation(PixelBudget* budget, long long pixels) : _budget(budget), _pixels(pixels) {}
        PixelBudget* _budget = nullptr;
        long long _pixels = 0;
    };

    // Waits until `pixels` fit beside the reservations held, or until none is
    // held; a count that is not positive reserves nothing and never waits.
    Reservation reserve(long long pixels);

    long long capacity() const { return _capacity; }
    // The pixels reserved now, and the most reserved at once since the start.
    long long reserved() const;
    long long most_reserved() const;

private:
    void _release(long long pixels);

    const long long _capacity;
    mutable std::mutex _lock;
    std::condition_variable _freed;
    long long _reserved = 0;
    long long _most_reserved = 0;
    // Tickets in the order reserve() was called; the next one to be let in.
    std::uint64_t _next_ticket = 0;
    std::uint64_t _serving = 0;
};

}  // namespace orvanta
