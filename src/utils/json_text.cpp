#include "utils/json_text.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace orvanta {

std::string dump_json_file_text(const OrderedJson& document) {
    std::string text = document.dump(4, ' ', true);
    // nlohmann escapes DEL (0x7F) as well; a standard ASCII-only writer keeps it
    // as the ASCII character it is.
    std::string::size_type at = 0;
    while ((at = text.find("\\u007f", at)) != std::string::npos) {
        // An escaped backslash before it would make this a literal "\u007f" text.
        std::string::size_type slashes = 0;
        while (at > slashes && text[at - slashes - 1] == '\\') ++slashes;
        if (slashes % 2 == 0) {
            text.replace(at, 6, 1, '\x7f');
            at += 1;
        } else {
            at += 6;
        }
    }
    return text;
}

JsonReadResult parse_json_text(const std::string& text) {
    JsonReadResult result;
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF) {
        result.error = "Unexpected UTF-8 BOM (decode using utf-8-sig)";
        return result;
    }
    try {
        result.value = OrderedJson::parse(text);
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
        const int code = errno;
        result.status = code == ENOENT ? JsonReadStatus::missing : JsonReadStatus::failed;
        result.error = std::string(std::strerror(code)) + ": '" + path + "'";
        return result;
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        JsonReadResult result;
        result.error = std::string(std::strerror(errno)) + ": '" + path + "'";
        return result;
    }
    return parse_json_text(content.str());
}

}  // namespace orvanta
