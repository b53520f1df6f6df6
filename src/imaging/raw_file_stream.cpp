#include "imaging/raw_file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "imaging/photo_file.h"

namespace orvanta {

namespace {

constexpr std::size_t WINDOW_BYTES = 64 * 1024;

// pread until `length` bytes or the end of the data; the count read.
std::size_t read_at(int fd, unsigned char* into, std::size_t length, INT64 offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace

std::unique_ptr<RawFileStream> RawFileStream::open(const std::string& path, std::uint64_t max_bytes) {
    auto file = open_photo_file(path);
    if (!file || file->size() == 0 || file->size() > max_bytes) return nullptr;
    const auto size = static_cast<INT64>(file->size());
    return std::unique_ptr<RawFileStream>(new RawFileStream(std::move(*file), size));
}

RawFileStream::RawFileStream(RegularFile file, INT64 size)
    : _file(std::move(file)), _size(size), _window(WINDOW_BYTES) {}

bool RawFileStream::fill_window() {
    if (_position >= _window_start && _position < _window_start + _window_length) return true;
    if (_position >= _size) return false;
    _window_start = _position;
    _window_length = static_cast<INT64>(read_at(_file.fd(), _window.data(), _window.size(), _position));
    return _window_length > 0;
}

int RawFileStream::read(void* into, size_t size, size_t count) {
    if (size == 0 || count == 0 || _position >= _size) return 0;
    const std::size_t wanted = std::min<std::uint64_t>(static_cast<std::uint64_t>(size) * count,
                                                       static_cast<std::uint64_t>(_size - _position));
    auto* out = static_cast<unsigned char*>(into);
    std::size_t done = 0;
    if (wanted > _window.size()) {
        // Sensor data: straight into the caller's memory, past the window.
        done = read_at(_file.fd(), out, wanted, _position);
        _position += static_cast<INT64>(done);
    }
    while (done < wanted && fill_window()) {
        const auto offset = static_cast<std::size_t>(_position - _window_start);
        const std::size_t take = std::min(wanted - done, static_cast<std::size_t>(_window_length) - offset);
        std::memcpy(out + done, _window.data() + offset, take);
        done += take;
        _position += static_cast<INT64>(take);
    }
    return static_cast<int>((done + size - 1) / size);
}

int RawFileStream::seek(INT64 offset, int whence) {
    INT64 base = 0;
    if (whence == SEEK_CUR) base = _position;
    else if (whence == SEEK_END) base = _size;
    else if (whence != SEEK_SET) return 0;
    // As LibRaw's own streams do: a position outside the file is held at its nearer end.
    const INT64 wanted = offset > _size - base ? _size : base + offset;
    _position = std::clamp<INT64>(wanted, 0, _size);
    return 0;
}

int RawFileStream::get_char() {
    if (!fill_window()) return -1;
    return _window[static_cast<std::size_t>(_position++ - _window_start)];
}

char* RawFileStream::gets(char* into, int size) {
    if (size <= 0 || _position >= _size) return nullptr;
    int length = 0;
    while (length < size - 1) {
        const int c = get_char();
        if (c < 0) break;
        into[length++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    into[length] = '\0';
    return length > 0 ? into : nullptr;
}

int RawFileStream::scanf_one(const char* format, void* value) {
    // LibRaw reads one number or word this way; 24 bytes hold any of them, and a
    // copy ending in a zero keeps sscanf inside it.
    char text[25] = {};
    const INT64 start = _position;
    const int length = read(text, 1, sizeof text - 1);
    _position = start;
    if (length <= 0) return 0;
    const int result = std::sscanf(text, format, value);
    if (result > 0) {
        // Past the value, up to the next blank, as LibRaw's buffer stream does.
        int skipped = 0;
        while (_position < _size) {
            ++_position;
            ++skipped;
            if (skipped >= length) break;
            const char c = text[skipped];
            if (c == 0 || c == ' ' || c == '\t' || c == '\n' || skipped > 24) break;
        }
    }
    return result;
}

}  // namespace orvanta
