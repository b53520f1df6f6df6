#pragma once
// Reading and writing the program's JSON files (project, settings, shortcuts).
//
// Files are written as a standard JSON writer with a 4-space indent and
// ASCII-only output does: "\u" escapes with lower-case hex for everything
// outside ASCII (surrogate pairs beyond the BMP), "[]"/"{}" for empty values, no
// newline after the closing brace. A string that is not valid UTF-8 (a file
// name is bytes) is written with "\udcXX" for each byte that does not decode,
// and read back as the same bytes (utils/json_byte_escapes.h).
//
// Files are read strictly: a byte-order mark, invalid UTF-8, invalid JSON or
// arrays and objects nested deeper than MAX_JSON_DEPTH is a failure with an
// explanatory text.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>

#include "utils/file_state.h"

namespace orvanta {

using OrderedJson = nlohmann::ordered_json;

// Copying, comparing and writing a JSON value recurse once per level, so a file
// of a few hundred kilobytes of "[[[[..." would overflow the stack after it
// parsed. Our files nest three levels; anything past this limit is refused.
inline constexpr std::size_t MAX_JSON_DEPTH = 512;

std::string dump_json_file_text(const OrderedJson& document);

enum class JsonReadStatus { ok, missing, failed };

struct JsonReadResult {
    JsonReadStatus status = JsonReadStatus::failed;
    OrderedJson value;
    std::string error;  // set when failed (or missing)
};

JsonReadResult read_json_file(const std::string& path);

// Writes `document` to `path` in one step (utils/atomic_file.h), logging a
// warning when the file had to be rewritten in place. False with `error` set
// when nothing was written (the old file then stays as it was).
bool write_json_file(const std::string& path, const OrderedJson& document, std::string& error);
// The same for text that dump_json_file_text made; `written`, when given,
// receives the state of the file written (utils/atomic_file.h).
bool write_json_file_text(const std::string& path, const std::string& text, std::string& error,
                          FileState* written = nullptr);

// Parses text held in memory with the same rules as read_json_file.
JsonReadResult parse_json_text(const std::string& text);

// True for an array whose items are all strings (an empty array included).
bool is_string_array(const OrderedJson& value);

}  // namespace orvanta
