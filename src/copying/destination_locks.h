#pragma once
// What the copy jobs of one copy share about the destination: a table of
// locks, one per destination path, so that two jobs with the same destination
// never write it at the same time while jobs with different destinations run
// freely; and the copy's claims (copy_claims.h): the names its jobs will
// write, the number each RAW+JPEG pair got, the folders already cleaned of
// leftovers. One object per copy, handed to every job (run_copy_job).
//
// Any thread may lock; the table must outlive every Guard it handed out. An
// entry lives only while some job holds or waits for it, so the table stays as
// small as the number of copies in flight.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "copying/copy_claims.h"

namespace orvanta {

class DestinationLocks {
public:
    // Holds the lock of one destination until destroyed.
    class Guard {
    public:
        Guard(Guard&& other) noexcept;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        ~Guard();

    private:
        friend class DestinationLocks;
        struct Entry;
        Guard(DestinationLocks* table, std::string key, Entry* entry);
        DestinationLocks* _table;
        std::string _key;
        Entry* _entry;
    };

    DestinationLocks();
    ~DestinationLocks();
    DestinationLocks(const DestinationLocks&) = delete;
    DestinationLocks& operator=(const DestinationLocks&) = delete;

    // Waits until no other job holds `dest` (compared after normalisation).
    [[nodiscard]] Guard lock(const std::string& dest);

    // How many destinations are held or waited for; for tests.
    std::size_t size() const;

    // The copy's claims; CopyClaims::plan is called with the job list before the jobs run.
    CopyClaims& claims() { return _claims; }

private:
    void release(const std::string& key, Guard::Entry* entry);

    mutable std::mutex _table_mutex;
    std::unordered_map<std::string, std::unique_ptr<Guard::Entry>> _entries;
    CopyClaims _claims;
};

}  // namespace orvanta
