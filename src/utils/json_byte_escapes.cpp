/*
 * Carries strings that are not valid UTF-8 through a JSON library that holds only UTF-8. On
 * writing, holds_undecodable_bytes decides whether the detour is needed; then to_nul_form rewrites
 * the value, the library dumps it, and nul_pairs_to_surrogate_escapes edits the dumped text.
 * Reading mirrors this: may_hold_byte_escapes, surrogate_escapes_to_nul_pairs, the library's
 * parse, then from_nul_form. The two directions must stay exact inverses, so a change to the pair
 * format has to be made in both. The functions share no state.
 */
#include "utils/json_byte_escapes.h"

#include <cstdio>
#include <optional>
#include <string_view>

namespace orvanta::json_bytes {
namespace {

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the byte there
// does not start one (overlong forms, surrogates and code points past U+10FFFF
// are not well formed).
std::size_t utf8_sequence_length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // C0 and C1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second byte rules out bad code points early: E0 A0 starts at U+0800, the
        // first to need three bytes, and ED A0 would already be the surrogate U+D800.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 90 starts at U+10000, the first code point to need four bytes, and F4 8F ends at
        // U+10FFFF.
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // Must come before the reads below: a sequence cut off by the end of the text counts as
    // malformed and is not read past the end.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_sequence_length(text, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Valid characters pass through unchanged. The byte E9 at the end of "caf\xe9" becomes NUL C3 A9,
// which is NUL plus U+00E9 in UTF-8: 0xC0 | (0xE9 >> 6) is C3 and 0x80 | (0xE9 & 0x3F) is A9.
std::string string_to_nul_form(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8_sequence_length(text, at);
        if (length == 0) {
            const auto b = static_cast<unsigned char>(text[at]);
            out += '\0';
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
            // Steps one byte, not a whole sequence, so a valid character right after the bad byte
            // is still recognised.
            ++at;
        } else if (text[at] == '\0') {
            // Doubling a real NUL keeps it apart from the NUL that marks a byte.
            out.append(2, '\0');
            ++at;
        } else {
            out.append(text.substr(at, length));
            at += length;
        }
    }
    return out;
}

// Undoes string_to_nul_form. Text without a NUL comes back as it is, since both rewritten forms
// begin with one.
std::string string_from_nul_form(std::string_view text) {
    if (text.find('\0') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A NUL at the very end has no partner and is kept as it stands.
        if (text[at] != '\0' || at + 1 >= text.size()) {
            out += text[at];
            continue;
        }
        const auto next = static_cast<unsigned char>(text[at + 1]);
        if (next == 0) {
            out += '\0';
            ++at;
        } else if ((next == 0xC2 || next == 0xC3) && at + 2 < text.size()) {
            const auto cont = static_cast<unsigned char>(text[at + 2]);
            // The low two bits of the lead and six of the continuation rebuild the byte: C3 A9
            // gives (3 << 6) | 0x29, which is E9.
            out += static_cast<char>(((next & 0x03) << 6) | (cont & 0x3F));
            at += 2;
        } else {
            // A NUL that starts no known pair is kept; the byte after it is handled by the next
            // turn of the loop.
            out += '\0';
        }
    }
    return out;
}

// The code unit of a "\uXXXX" escape starting at `at` (at the backslash).
std::optional<unsigned> escape_at(const std::string& text, std::size_t at) {
    // The length test comes first, so `at` may lie past the end, as when
    // nul_pairs_to_surrogate_escapes looks for a second escape.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const char c = text[i];
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return value;
}

std::string escape_text(unsigned value) {
    // Room for the backslash, "u", four digits and the terminator; the callers pass at most
    // 0xDCFF, so nothing is cut off.
    char buffer[7];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
    return buffer;
}

// Rebuilds the value with `fn` applied to each string and object key; numbers, booleans and null
// are copied. Key order is kept. It recurses once per level, and if `fn` maps two keys to one
// text, the later item replaces the earlier.
template <typename StringFn>
OrderedJson map_strings(const OrderedJson& value, const StringFn& fn) {
    if (value.is_string()) return fn(value.get_ref<const std::string&>());
    if (value.is_array()) {
        OrderedJson out = OrderedJson::array();
        for (const auto& item : value) out.push_back(map_strings(item, fn));
        return out;
    }
    if (value.is_object()) {
        OrderedJson out = OrderedJson::object();
        for (const auto& [key, item] : value.items()) out[fn(key)] = map_strings(item, fn);
        return out;
    }
    return value;
}

}  // namespace

bool holds_undecodable_bytes(const OrderedJson& value) {
    if (value.is_string()) return !is_valid_utf8(value.get_ref<const std::string&>());
    if (value.is_array()) {
        for (const auto& item : value) {
            if (holds_undecodable_bytes(item)) return true;
        }
    } else if (value.is_object()) {
        for (const auto& [key, item] : value.items()) {
            if (!is_valid_utf8(key) || holds_undecodable_bytes(item)) return true;
        }
    }
    return false;
}

OrderedJson to_nul_form(const OrderedJson& value) {
    return map_strings(value, [](const std::string& text) { return string_to_nul_form(text); });
}

void from_nul_form(OrderedJson& value) {
    value = map_strings(value, [](const std::string& text) { return string_from_nul_form(text); });
}

std::string nul_pairs_to_surrogate_escapes(const std::string& dumped) {
    std::string out;
    out.reserve(dumped.size());
    for (std::size_t at = 0; at < dumped.size();) {
        if (dumped[at] != '\\') {
            out += dumped[at++];
            continue;
        }
        const auto first = escape_at(dumped, at);
        // The second escape is looked at only after a zero first one; two escapes are then
        // consumed together, so a doubled NUL cannot lend its second half to the next pair.
        const auto second = first == 0u ? escape_at(dumped, at + 6) : std::nullopt;
        if (second && (*second == 0 || (*second >= 0x80 && *second <= 0xFF))) {
            out += escape_text(*second == 0 ? 0 : 0xDC00 + *second);
            at += 12;
        } else {
            // Any other escape, copied whole so that an escaped backslash is
            // never taken for the start of another escape.
            const std::size_t length = first ? 6 : 2;
            out.append(dumped, at, length);
            at += length;
        }
    }
    return out;
}

// May answer true needlessly: in an escaped backslash followed by "u0000" the search hits the
// second backslash. That only costs the translation pass, which steps over escaped backslashes
// properly.
bool may_hold_byte_escapes(const std::string& text) {
    for (std::size_t at = text.find("\\u"); at != std::string::npos; at = text.find("\\u", at + 2)) {
        const auto value = escape_at(text, at);
        if (value && (*value == 0 || (*value >= 0xDC80 && *value <= 0xDCFF))) return true;
    }
    return false;
}

std::string surrogate_escapes_to_nul_pairs(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool after_high_surrogate = false;
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] != '\\') {
            out += text[at++];
            after_high_surrogate = false;
            continue;
        }
        const auto value = escape_at(text, at);
        if (!value) {
            out.append(text, at, 2);
            at += 2;
            after_high_surrogate = false;
            continue;
        }
        if (*value == 0) {
            out += "\\u0000\\u0000";
        } else if (*value >= 0xDC80 && *value <= 0xDCFF && !after_high_surrogate) {
            out += "\\u0000" + escape_text(*value - 0xDC00);
        } else {
            out.append(text, at, 6);
        }
        // Holds only for the escape that follows directly; the branches above clear it on other
        // text.
        after_high_surrogate = *value >= 0xD800 && *value <= 0xDBFF;
        at += 6;
    }
    return out;
}

}  // namespace orvanta::json_bytes
