#pragma once
// The part of a JPEG its metadata lives in: the marker segments from the start
// of the file up to and including the header of the first scan (SOS).
//
// exiv2 reads and rewrites only these segments and passes everything from the
// scan on through as it is, so a copy that gets a decision needs only this
// part in memory (typically tens of kilobytes of an 8 MB photo); the picture
// data and whatever follows it (a phone's appended video) is copied by the
// kernel from the photo itself (file_copy.h).
//
// Any thread. Nothing is logged.

#include <cstddef>
#include <string>
#include <string_view>

#include "copying/source_file.h"

namespace orvanta {

// A header longer than this is not worth the trouble: such a photo goes the
// slow way, held whole in memory.
inline constexpr std::size_t MAX_JPEG_HEADER_BYTES = std::size_t{4} << 20;

struct JpegHeader {
    // The header's bytes, ending with the SOS segment.
    std::string bytes;
    // Where the SOS segment starts in them (at its marker's last 0xFF).
    std::size_t scan_start = 0;
};

// The outcome of looking at the first bytes of a file.
struct JpegHeaderScan {
    // The header's length when `bytes` hold all of it, otherwise 0.
    std::size_t length = 0;
    // Where its SOS segment starts, when found.
    std::size_t scan_start = 0;
    // When not found: how many bytes are needed to go on; 0 when the bytes are no
    // well-formed JPEG header shorter than MAX_JPEG_HEADER_BYTES.
    std::size_t needed = 0;
};

// Follows the marker segments (0xFF, fill bytes 0xFF, the marker, a two-byte
// big-endian length) from SOI to the end of the first SOS segment.
JpegHeaderScan scan_jpeg_header(std::string_view bytes);

// Reads the header of `source`; false when it is no JPEG with a well-formed
// header of a bounded length, or cannot be read (the caller then takes the
// whole file, which tells why it cannot be read).
bool read_jpeg_header(const SourceFile& source, JpegHeader& header);

}  // namespace orvanta
