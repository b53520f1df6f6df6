#pragma once
// Replacing a file's content in one step: the text goes to a temporary file in
// the same folder, is flushed to disk and renamed over the target, so a crash, a
// kill or a full disk during the write leaves either the old file or the new
// one, never a truncated mix. Safe to call from any thread for distinct paths.

#include <string>

namespace orvanta {

// Returns true when the file now holds `content`. On failure returns false, sets
// `error` to the system's text, removes the temporary file and leaves the target
// untouched. The target's folder must exist.
bool write_file_atomically(const std::string& path, const std::string& content, std::string& error);

}  // namespace orvanta
