#pragma once
// The project file as this program writes it: one path, the lock on that file
// (utils/lock_file.h), and the version of the file this program last read or
// wrote there, so that no write replaces what someone else put there since.
//
// One writer: the lock is taken when the object is made and let go of when it
// goes. While another program holds it the file is read-only here: write()
// refuses, and the caller keeps changes in memory.
//
// No silent overwrite: before each write the file's state (device, inode, size,
// time) is compared with the remembered one; when they differ the content is
// compared too, so that a touched file or the same text copied back is no
// change. A file changed by someone else is not written: write() reports
// changed_outside, now and from then on (the file has gone its own way), and
// the caller keeps this program's version under another name. A file removed
// meanwhile is written again. A file of which no version is known (a name
// just chosen in Save As, where the user agreed to replace it) is written as
// it is.
//
// Threads: made, asked about its access and handed around on the
// user-interface thread; write() and remember() may run on any thread, one at
// a time (a mutex orders them).

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "model/project_data.h"
#include "utils/file_state.h"
#include "utils/lock_file.h"

namespace orvanta {

class ProjectFile {
public:
    enum class Access {
        exclusive,  // this program holds the lock
        read_only,  // another program holds it
        unguarded,  // no lock could be made there; writes go ahead, checked for outside changes
    };
    enum class WriteOutcome { written, read_only, changed_outside, failed };

    // A file's content as it was at one moment; no state: there was no file.
    struct Version {
        std::optional<FileState> state;
        std::size_t content_hash = 0;
    };
    // The file at `path` as it is now; nothing when it is there but unreadable.
    static std::optional<Version> current_version(const std::string& path);

    // Takes the lock of `path`; the file need not exist.
    static std::shared_ptr<ProjectFile> open(const std::string& path);
    explicit ProjectFile(std::string path);

    // The path as the project is bound to it.
    const std::string& path() const { return _path; }
    Access access() const;
    bool read_only() const { return access() == Access::read_only; }
    const LockFile& lock() const { return _lock; }

    // From now on, `version` is the file as this program knows it (taken
    // before the project was read from it).
    void remember(const Version& version);
    // Writes the document in one step, unless the file is read-only here or has
    // changed since the known version; `error` says why not.
    WriteOutcome write(const ProjectData& data, std::string& error);

    // A free name beside `path` for a version of the project that must not go
    // over it: "<stem> (conflict <date> <time>).json".
    static std::string conflict_copy_path(const std::string& path);

private:
    // Whether the file holds something other than the known version.
    bool _changed_outside() const;

    const std::string _path;
    LockFile _lock;
    std::mutex _mutex;  // guards the rest
    std::optional<Version> _known;
    bool _diverged = false;
};

}  // namespace orvanta
