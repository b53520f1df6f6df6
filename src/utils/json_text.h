#pragma once
// Reading and writing the program's JSON files (project, settings, shortcuts).
//
// Files are written as a standard JSON writer with a 4-space indent and
// ASCII-only output does: "\u" escapes with lower-case hex for everything
// outside ASCII (surrogate pairs beyond the BMP), "[]"/"{}" for empty values, no
// newline after the closing brace.
//
// Files are read strictly: a byte-order mark, invalid UTF-8 or invalid JSON is a
// failure with an explanatory text.

#include <string>

#include <nlohmann/json.hpp>

namespace orvanta {

using OrderedJson = nlohmann::ordered_json;

std::string dump_json_file_text(const OrderedJson& document);

enum class JsonReadStatus { ok, missing, failed };

struct JsonReadResult {
    JsonReadStatus status = JsonReadStatus::failed;
    OrderedJson value;
    std::string error;  // set when failed (or missing)
};

JsonReadResult read_json_file(const std::string& path);

// Parses text held in memory with the same rules as read_json_file.
JsonReadResult parse_json_text(const std::string& text);

}  // namespace orvanta
