#pragma once
// The temporary file a copy (or a sidecar) is written to before it gets its
// final name, in the folder of that name.
//
// Named ".<final name>.orvanta-XXXXXX" (the final name cut to leave room), so
// that our leftovers are told apart from other programs' hidden files. While it
// is written it holds an exclusive flock: a temporary whose lock can be taken
// belongs to a writer that is gone (killed, or the machine went down), and the
// next copy into that folder removes it (remove_stale_temporaries). Unless it
// was published, the destructor removes it, so every failure path cleans up.
//
// One thread uses a TemporaryFile; the folder descriptor it was made in must
// stay open while it lives. Nothing is logged.

#include <string>

#include "copying/file_handle.h"

namespace orvanta {

class TemporaryFile {
public:
    // What publish did.
    enum class Published { yes, name_taken, failed };

    // Makes the file (mode 0600, not following a link) in `folder_fd`; an invalid
    // result (valid() false) with `error` set when it cannot.
    static TemporaryFile create(int folder_fd, const std::string& final_name, std::string& error);

    TemporaryFile() = default;
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    ~TemporaryFile();

    bool valid() const { return _handle.valid(); }
    int fd() const { return _handle.get(); }
    const std::string& name() const { return _name; }

    // Gives the file the name `final_name` in its folder. With `replace` false a
    // file that stands there (or appears meanwhile) is never replaced:
    // name_taken, and the temporary stays for another name. With `replace`
    // true it is replaced in one step (a sidecar merged with the one there).
    // On success the folder is flushed to disk and the lock released.
    Published publish(const std::string& final_name, bool replace, std::string& error);

    // Removes the file now, if it is still ours.
    void discard();

private:
    TemporaryFile(int folder_fd, FileHandle handle, std::string name);

    int _folder_fd = -1;
    FileHandle _handle;
    std::string _name;
};

// Whether `name` is one that TemporaryFile gives.
bool is_our_temporary_name(const std::string& name);

// Removes from the folder every temporary of ours whose writer is gone (its
// lock can be taken); one another writer still holds is kept. Errors are
// ignored: a leftover that cannot be removed now is tried again next time.
void remove_stale_temporaries(int folder_fd);

// Flushes a folder's entries (a new name, a new sub-folder) to disk; 0 or errno.
int sync_folder(int folder_fd);

}  // namespace orvanta
