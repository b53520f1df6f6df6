// The analysis' pixel budget: reservations that fit go ahead at once, one that
// does not waits for a release, one larger than the whole budget waits until it
// is alone, and they are let in in the order they asked.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "analysis/pixel_budget.h"

using namespace orvanta;
using namespace std::chrono_literals;

namespace {

// A reservation asked for on a thread of its own and kept there until let go.
class Asker {
public:
    Asker(PixelBudget& budget, long long pixels)
        : _thread([this, &budget, pixels] {
              PixelBudget::Reservation held = budget.reserve(pixels);
              _granted.set_value();
              _let_go.get_future().wait();
          }),
          _granted_future(_granted.get_future()) {}
    ~Asker() {
        release();
        _thread.join();
    }
    // Whether the reservation was granted within a moment. A refusal that is
    // only slow would read as "waits": the tests below only ever expect a wait
    // where nothing could grant it.
    bool granted(std::chrono::milliseconds within = 200ms) {
        return _granted_future.wait_for(within) == std::future_status::ready;
    }
    bool granted_eventually() { return granted(10s); }
    void release() {
        if (!_released) _let_go.set_value();
        _released = true;
    }

private:
    std::promise<void> _granted;
    std::promise<void> _let_go;
    std::thread _thread;
    std::future<void> _granted_future;
    bool _released = false;
};

}  // namespace

TEST(PixelBudget, ReservationsThatFitGoAheadAndOneThatDoesNotWaitsForARelease) {
    PixelBudget budget(100);
    Asker first(budget, 60);
    ASSERT_TRUE(first.granted_eventually());
    Asker second(budget, 40);
    ASSERT_TRUE(second.granted_eventually());
    EXPECT_EQ(budget.reserved(), 100);
    Asker third(budget, 30);
    EXPECT_FALSE(third.granted()) << "100 + 30 pixels exceed the budget";
    second.release();
    EXPECT_TRUE(third.granted_eventually());
    EXPECT_EQ(budget.most_reserved(), 100);
    // A count that is not positive reserves nothing.
    { const PixelBudget::Reservation none = budget.reserve(0); }
    first.release();
    third.release();
}

TEST(PixelBudget, APhotoLargerThanTheBudgetRunsAloneAndThoseBehindItWait) {
    PixelBudget budget(100);
    Asker small(budget, 10);
    ASSERT_TRUE(small.granted_eventually());
    Asker giant(budget, 250);
    EXPECT_FALSE(giant.granted()) << "the giant waits until nothing else is held";
    // Asked after the giant: it would fit, but waits its turn behind it.
    Asker later(budget, 10);
    EXPECT_FALSE(later.granted());
    small.release();
    ASSERT_TRUE(giant.granted_eventually());
    EXPECT_EQ(budget.reserved(), 250);
    EXPECT_FALSE(later.granted()) << "nothing joins a photo larger than the budget";
    giant.release();
    EXPECT_TRUE(later.granted_eventually());
    later.release();
}
