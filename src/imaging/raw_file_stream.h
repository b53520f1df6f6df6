#pragma once
// The file a RAW is read from, as LibRaw reads it: through a descriptor that we
// opened and checked, not by LibRaw opening the name itself. LibRaw reads only
// the parts it needs (a preview at the front of a 50 MB file costs a few
// kilobytes of reading), through a window of the file held in memory, so that
// its many one-byte reads cost no system call each.
//
// One stream per call, on the calling thread; not shared.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <libraw/libraw_datastream.h>

#include "utils/regular_file.h"

namespace orvanta {

class RawFileStream final : public LibRaw_abstract_datastream {
public:
    // The regular file at `path`, of at most `max_bytes`; nothing for anything
    // else (a folder, a pipe, a device, an empty or too large file). Opening
    // never blocks; a file that is not regular is logged with its reason
    // (photo_file.h).
    static std::unique_ptr<RawFileStream> open(const std::string& path, std::uint64_t max_bytes);

    int valid() override { return _file.is_open(); }
    int read(void* into, size_t size, size_t count) override;
    int seek(INT64 offset, int whence) override;
    INT64 tell() override { return _position; }
    INT64 size() override { return _size; }
    int get_char() override;
    char* gets(char* into, int size) override;
    int scanf_one(const char* format, void* value) override;
    int eof() override { return _position >= _size; }
    void* make_jas_stream() override { return nullptr; }

private:
    RawFileStream(RegularFile file, INT64 size);
    // Makes the window hold the byte at _position; false at the end of the data
    // (which may come before size() when the file shrank under us).
    bool fill_window();

    RegularFile _file;
    INT64 _size;
    INT64 _position = 0;
    std::vector<unsigned char> _window;
    INT64 _window_start = 0;
    INT64 _window_length = 0;
};

}  // namespace orvanta
