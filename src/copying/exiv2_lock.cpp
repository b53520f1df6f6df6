/*
 * Hands out one process-wide mutex, setting exiv2 up on the first call before locking it.
 */
#include "copying/exiv2_lock.h"

#include <exiv2/exiv2.hpp>

namespace orvanta {
namespace {

std::recursive_mutex& exiv2_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

void lock_for_toolkit(void* data, bool lock) {
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

}  // namespace

std::unique_lock<std::recursive_mutex> lock_exiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The toolkit gets the same mutex, so its callback may lock it again on a thread already
        // holding it.
        Exiv2::XmpParser::initialize(lock_for_toolkit, &exiv2_mutex());
    });
    return std::unique_lock(exiv2_mutex());
}

}  // namespace orvanta
