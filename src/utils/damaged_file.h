#pragma once
// Setting a file that could not be read aside before a new one is written in its
// place, so that the user's own text is never replaced by defaults unseen.
//
// The file is moved (renamed in its folder, so its bytes are not touched) to
// "<path>.damaged", or, when that name is taken by a copy kept earlier, to
// "<path>.damaged.2", ".3" and so on: an older copy is never replaced. A path
// that is a symbolic link moves the link; the file it points to stays as it is.
// Plain functions; any thread.

#include <string>

namespace orvanta {

// How many copies of one file are kept at most ("<path>.damaged" is the first).
inline constexpr int MAX_DAMAGED_COPIES = 99;

struct SetAside {
    std::string kept_path;  // where the file is now; empty when it could not be moved
    std::string error;      // why it could not, when it could not
    bool kept() const { return !kept_path.empty(); }
};

// Moves the file at `path` to the first free damaged name. Fails (leaving the file
// where it is) when the folder cannot be written, or every name is taken.
SetAside set_damaged_file_aside(const std::string& path);

}  // namespace orvanta
