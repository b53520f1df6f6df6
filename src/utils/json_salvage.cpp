#include "utils/json_salvage.h"

#include <cctype>
#include <cstddef>
#include <vector>

#include "utils/json_byte_escapes.h"

namespace orvanta {
namespace {

// Builds the values as the parser reads them, and notes how many members of the
// top-level object are whole.
class SalvagingReader {
public:
    using Json = OrderedJson;

    explicit SalvagingReader(const std::string& text) : _text(text) {}

    bool null() { return put(nullptr); }
    bool boolean(bool value) { return put(value); }
    bool number_integer(Json::number_integer_t value) { return put(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(value); }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return put(value); }
    bool string(Json::string_t& value) { return put(value); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool key(Json::string_t& name) {
        // A second member begins: the one before it, and its comma, were read.
        if (_open.size() == 1) _whole = _root.size();
        _keys.back() = name;
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    // A comma left before the closing brace (the commonest slip when a file is
    // edited by hand) follows a whole member: it is taken too.
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        if (_open.size() != 1 || position < 2 || position > _text.size() || _text[position - 1] != '}')
            return false;
        std::size_t before = position - 1;
        while (before > 0 && std::isspace(static_cast<unsigned char>(_text[before - 1]))) --before;
        if (before > 0 && _text[before - 1] == ',') _whole = _root.size();
        return false;
    }

    OrderedJson result() const {
        OrderedJson members = OrderedJson::object();
        if (!_root.is_object()) return members;
        std::size_t taken = 0;
        for (const auto& [name, value] : _root.items()) {
            if (taken++ == _whole) break;
            members[name] = value;
        }
        return members;
    }

private:
    bool put(Json value) {
        if (_open.empty()) {
            _root = std::move(value);
            return true;
        }
        Json& parent = *_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
        } else {
            parent[_keys.back()] = std::move(value);
        }
        return true;
    }
    bool open(Json container) {
        if (_open.size() >= MAX_JSON_DEPTH) return false;
        if (_open.empty()) {
            _root = std::move(container);
            _open.push_back(&_root);
        } else {
            Json& parent = *_open.back();
            // The parent is not changed again while this child is open, so the
            // pointer stays valid.
            Json& child = parent.is_array() ? (parent.push_back(std::move(container)), parent.back())
                                            : (parent[_keys.back()] = std::move(container));
            _open.push_back(&child);
        }
        _keys.emplace_back();
        return true;
    }
    bool close() {
        if (_open.size() == 1) _whole = _root.size();
        _open.pop_back();
        _keys.pop_back();
        return true;
    }

    const std::string& _text;
    Json _root;
    std::vector<Json*> _open;
    std::vector<std::string> _keys;
    std::size_t _whole = 0;
};

}  // namespace

OrderedJson whole_members_before_error(const std::string& text) {
    const bool escapes = json_bytes::may_hold_byte_escapes(text);
    const std::string parsed = escapes ? json_bytes::surrogate_escapes_to_nul_pairs(text) : text;
    SalvagingReader reader(parsed);
    try {
        OrderedJson::sax_parse(parsed, &reader);
    } catch (const std::exception&) {
        // The reader keeps what it had; nothing more is read.
    }
    OrderedJson members = reader.result();
    if (escapes) json_bytes::from_nul_form(members);
    return members;
}

}  // namespace orvanta
