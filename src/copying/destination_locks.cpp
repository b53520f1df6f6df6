/*
 * Keeps one mutex and a user count per normalised path, made at the first lock and erased when the
 * count returns to zero. The Guard from lock() calls release() when destroyed, which must happen
 * on the thread that locked.
 */
#include "copying/destination_locks.h"

#include <filesystem>

namespace orvanta {

struct DestinationLocks::Guard::Entry {
    std::mutex mutex;
    // Holders and waiters; the entry is dropped when the last one leaves.
    int users = 0;
};

DestinationLocks::Guard::Guard(DestinationLocks* table, std::string key, Entry* entry)
    : _table(table), _key(std::move(key)), _entry(entry) {}

DestinationLocks::Guard::Guard(Guard&& other) noexcept
    : _table(other._table), _key(std::move(other._key)), _entry(other._entry) {
    // The moved-from guard must not release the lock a second time.
    other._entry = nullptr;
}

DestinationLocks::Guard::~Guard() {
    if (_entry) _table->release(_key, _entry);
}

DestinationLocks::DestinationLocks() = default;
DestinationLocks::~DestinationLocks() = default;

DestinationLocks::Guard DestinationLocks::lock(const std::string& dest) {
    std::string key = std::filesystem::path(dest).lexically_normal().string();
    Guard::Entry* entry = nullptr;
    {
        std::lock_guard table_lock(_table_mutex);
        std::unique_ptr<Guard::Entry>& slot = _entries[key];
        if (!slot) slot = std::make_unique<Guard::Entry>();
        ++slot->users;
        entry = slot.get();
    }
    // Waiting happens outside the table mutex, so other paths stay free; the raised count keeps
    // the entry alive meanwhile.
    entry->mutex.lock();
    return Guard(this, std::move(key), entry);
}

void DestinationLocks::release(const std::string& key, Guard::Entry* entry) {
    // This user is still counted here, so the entry cannot vanish before the decrement below.
    entry->mutex.unlock();
    std::lock_guard table_lock(_table_mutex);
    if (--entry->users == 0) _entries.erase(key);
}

std::size_t DestinationLocks::size() const {
    std::lock_guard table_lock(_table_mutex);
    return _entries.size();
}

}  // namespace orvanta
