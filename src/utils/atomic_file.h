#pragma once
// Replacing a file's content in one step: the text goes to a temporary file in
// the same folder, is flushed to disk and renamed over the target, so a crash, a
// kill or a full disk during the write leaves either the old file or the new
// one, never a truncated mix. Safe to call from any thread for distinct paths.
//
// A path that is a symbolic link writes the file the link points to; the link
// stays. Where no temporary file can be made (a folder the user may not write
// to, holding a file they may), the file is rewritten in place and flushed
// instead: not atomic, but the only way to save there. The owner can always
// read and write the result, whatever the old file's mode was.

#include <string>

#include "utils/file_state.h"

namespace orvanta {

// Returns true when the file now holds `content`. On failure returns false, sets
// `error` to the system's text, removes the temporary file and leaves the target
// untouched. The target's folder must exist. `rewritten_in_place`, when given,
// tells whether the in-place fallback was taken (the caller logs it);
// `written`, when given, receives the state of the file as this call left it
// (taken from the written file itself, so that a later write by someone else
// cannot pass for ours).
bool write_file_atomically(const std::string& path, const std::string& content, std::string& error,
                           bool* rewritten_in_place = nullptr, FileState* written = nullptr);

}  // namespace orvanta
