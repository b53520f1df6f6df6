#pragma once
// The photo a copy job reads: opened only when it is a regular file, and
// checked afterwards for a change made while it was copied.
//
// A FIFO, a socket or a device under a photo's name is refused without being
// read: opening a FIFO waits for a writer (a copy that never ends), reading a
// device may never end. The file is opened without blocking, looked at, and only
// then read. What was seen at the opening (size, modification time, the file
// itself) is kept, so that a photo that is written, shrunk or replaced while it
// is copied is caught before its copy gets a name.
//
// One thread uses a SourceFile. Nothing is logged.

#include <sys/stat.h>

#include <string>

#include "copying/file_handle.h"

namespace orvanta {

inline constexpr const char* CHANGED_WHILE_COPYING = "changed while copying";

struct SourceFile {
    std::string path;
    FileHandle handle;
    // As seen when it was opened.
    struct stat info {};
};

// Opens `path` for reading. Returns an empty text, or why it cannot be copied:
// the system's text ("cannot open <path>: No such file or directory"), or
// "cannot copy <path>: not a regular file (a FIFO)" and the like.
std::string open_source(const std::string& path, SourceFile& source);

// Empty when the file is as it was when opened and `bytes_read` is its size;
// otherwise "<path> CHANGED_WHILE_COPYING".
std::string check_unchanged(const SourceFile& source, long long bytes_read);

// Reads the whole file from its start into `bytes`; empty text or the system's.
std::string read_whole(const SourceFile& source, std::string& bytes);

}  // namespace orvanta
