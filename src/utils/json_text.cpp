/*
 * Turns JSON values into file text and back, with failures handed to the caller as a status or an
 * error text. Reading loads the whole file, then applies the checks for text in memory; writing
 * makes the whole text before the file is touched. In both directions, strings holding bytes that
 * are not UTF-8 take a detour through the NUL form, which the library accepts.
 */
#include "utils/json_text.h"

#include "utils/atomic_file.h"
#include "utils/json_byte_escapes.h"
#include "utils/logger.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orvanta {
namespace {

// Counts brackets outside strings only. Exact for valid JSON; for invalid JSON
// the parse fails anyway.
bool nests_deeper_than(const std::string& text, std::size_t limit) {
    std::size_t depth = 0;
    bool in_string = false;
    bool escaped = false;
    for (const char c : text) {
        // Inside a string a backslash shields just the next character, so in "a\"[" the inner
        // quote does not end the string and the bracket is not counted.
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            // Depth equal to the limit passes: with a limit of 2, "[[" is accepted and a third "["
            // ends the scan.
            if (++depth > limit) return true;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

}  // namespace

std::string dump_json_file_text(const OrderedJson& document) {
    // Checked first because dump throws on invalid UTF-8.
    if (!json_bytes::holds_undecodable_bytes(document)) return document.dump(4, ' ', true);
    return json_bytes::nul_pairs_to_surrogate_escapes(json_bytes::to_nul_form(document).dump(4, ' ', true));
}

JsonReadResult parse_json_text(const std::string& text) {
    JsonReadResult result;
    // The library would skip a byte-order mark silently, so it is refused here. The status starts
    // as failed, so early returns set just the error.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        result.error = "Unexpected UTF-8 BOM (decode using utf-8-sig)";
        return result;
    }
    if (nests_deeper_than(text, MAX_JSON_DEPTH)) {
        result.error = "arrays and objects nest deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels";
        return result;
    }
    try {
        if (json_bytes::may_hold_byte_escapes(text)) {
            result.value = OrderedJson::parse(json_bytes::surrogate_escapes_to_nul_pairs(text));
            json_bytes::from_nul_form(result.value);
        } else {
            result.value = OrderedJson::parse(text);
        }
        // Set last, so that a throw while parsing or unescaping leaves the status failed.
        result.status = JsonReadStatus::ok;
    } catch (const std::exception& e) {
        result.error = e.what();
    }
    return result;
}

JsonReadResult read_json_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        JsonReadResult result;
        // Copied at once, before later calls can change errno.
        const int code = errno;
        result.status = code == ENOENT ? JsonReadStatus::missing : JsonReadStatus::failed;
        result.error = std::string(std::strerror(code)) + ": '" + path + "'";
        return result;
    }
    std::ostringstream content;
    // An empty file sets the fail bit on `content`, not on `in`; its empty text is then refused by
    // the parser.
    content << in.rdbuf();
    if (in.bad()) {
        JsonReadResult result;
        result.error = std::string(std::strerror(errno)) + ": '" + path + "'";
        return result;
    }
    return parse_json_text(content.str());
}

bool write_json_file(const std::string& path, const OrderedJson& document, std::string& error) {
    std::string text;
    try {
        text = dump_json_file_text(document);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return write_json_file_text(path, text, error);
}

bool write_json_file_text(const std::string& path, const std::string& text, std::string& error,
                          FileState* written) {
    bool in_place = false;
    if (!write_file_atomically(path, text, error, &in_place, written)) return false;
    // The text has been written by now, so this is a warning and still a success.
    if (in_place) {
        log().warn("No temporary file could be made beside " + path + "; the file was rewritten in place.");
    }
    return true;
}

bool is_string_array(const OrderedJson& value) {
    // The array test comes first: iterating an object visits its values, so one holding only
    // strings would pass otherwise.
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const OrderedJson& item) { return item.is_string(); });
}

}  // namespace orvanta
