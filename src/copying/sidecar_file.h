#pragma once
// Reading and replacing a sidecar file in a folder without ever following a
// symbolic link at its name: a sidecar that is a link (to another photo's
// sidecar, or dangling out of the tree) is refused, neither read nor written
// through, and stays as it is. Reads are bounded (MAX_SIDECAR_BYTES); a new
// text replaces the old in one step through a TemporaryFile, flushed to disk.
//
// Any thread; callers that may write one sidecar from two threads serialise
// those writes. `shown` is the sidecar's path for the error texts. Nothing is logged.

#include <cstdint>
#include <string>

namespace orvanta {

// The largest sidecar that is read; a bigger one counts as damaged.
inline constexpr std::uintmax_t MAX_SIDECAR_BYTES = 4u << 20;

// Reads the sidecar `name` in `folder_fd` into `text`. Returns false with
// `error` empty when there is none, false with `error` set when it cannot be
// read (a link, not a file, too big, the system's text), true when read.
bool read_sidecar_at(int folder_fd, const std::string& name, const std::string& shown, std::string& text,
                     std::string& error);

// The same for the sidecar at `path`, its folder opened following links (a
// photo's own folder), its name never.
bool read_sidecar_file(const std::string& path, std::string& text, std::string& error);

// Gives the sidecar `name` in `folder_fd` the content `text`; empty text or why not.
std::string replace_sidecar_at(int folder_fd, const std::string& name, const std::string& shown,
                               const std::string& text);

}  // namespace orvanta
