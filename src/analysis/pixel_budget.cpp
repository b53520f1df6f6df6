/*
 * Admission works as a ticket queue under one mutex: a caller takes a number and sleeps until it
 * is served and its pixels fit. The Reservation it gets calls _release when destroyed or
 * overwritten, so the budget must outlive it. Admission and release both wake every waiter, since
 * only the holder of the served ticket can go on.
 */
#include "analysis/pixel_budget.h"

#include <algorithm>
#include <utility>

namespace orvanta {

PixelBudget::Reservation::Reservation(Reservation&& other) noexcept
    : _budget(std::exchange(other._budget, nullptr)), _pixels(std::exchange(other._pixels, 0)) {}

PixelBudget::Reservation& PixelBudget::Reservation::operator=(Reservation&& other) noexcept {
    if (this != &other) {
        if (_budget) _budget->_release(_pixels);
        _budget = std::exchange(other._budget, nullptr);
        _pixels = std::exchange(other._pixels, 0);
    }
    return *this;
}

PixelBudget::Reservation::~Reservation() {
    if (_budget) _budget->_release(_pixels);
}

PixelBudget::Reservation PixelBudget::reserve(long long pixels) {
    if (pixels <= 0) return {};
    std::unique_lock hold(_lock);
    const std::uint64_t ticket = _next_ticket++;
    // With capacity 100 and 60 reserved, a request for 50 waits, and a later one for 10 waits
    // behind it. A request for 150 enters only at zero reserved.
    _freed.wait(hold,
                [&] { return ticket == _serving && (_reserved == 0 || _reserved + pixels <= _capacity); });
    ++_serving;
    _reserved += pixels;
    _most_reserved = std::max(_most_reserved, _reserved);
    hold.unlock();
    // The next ticket may fit beside this one.
    _freed.notify_all();
    return Reservation(this, pixels);
}

long long PixelBudget::reserved() const {
    std::lock_guard hold(_lock);
    return _reserved;
}

long long PixelBudget::most_reserved() const {
    std::lock_guard hold(_lock);
    return _most_reserved;
}

void PixelBudget::_release(long long pixels) {
    {
        std::lock_guard hold(_lock);
        _reserved -= pixels;
    }
    _freed.notify_all();
}

}  // namespace orvanta
