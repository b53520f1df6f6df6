#pragma once
// Whether a file found in the destination holds the same picture as the photo
// being copied, whatever metadata either carries: an earlier copy of ours has
// its decision written into it, and another program may have added a rating
// or keywords since. Such a file is the photo's copy already; any other file
// is another photo, which the copy never replaces.
//
// By the file's ending: a JPEG compares everything but its APPn and COM
// segments, a PNG everything but its text, time and eXIf chunks, a WebP
// everything but its VP8X, EXIF and "XMP " chunks, a TIFF its pixels (its
// metadata lies between them). Any other file (RAW, HEIC...), and a file whose
// structure does not parse, compares byte for byte.
//
// Any thread. Reads both files through their descriptors from their starts;
// nothing is logged.

#include <string>

namespace orvanta {

bool same_picture(int photo_fd, int found_fd, const std::string& name);

// The parts of a JPEG, PNG or WebP file that make its picture, in order; the
// whole file for another kind or one that does not parse.
std::string picture_part(const std::string& bytes, const std::string& name);

}  // namespace orvanta
