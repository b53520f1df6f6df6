/*
 * Turns a FlexBuffers map, the form of an operator's custom options, into two lookup tables, one
 * of numbers held as double and one of integer lists. FlexMap::read starts from the last bytes of
 * the data, steps back to the map's values and keys, and files each entry under its key; number
 * and integers then only look in those tables. Bytes are fetched through Reader, which throws
 * ModelFormatError rather than read outside the span.
 */
#include "vision/flexbuffer_map.h"

#include <cstring>

#include "vision/flatbuffer_view.h"

namespace orvanta {
namespace {

// FlexBuffers' type codes, as stored in the upper six bits of a packed type.
enum FlexType : uint8_t {
    INT = 1,
    UINT = 2,
    FLOAT = 3,
    MAP = 9,
    VECTOR_INT = 11,
    VECTOR_UINT = 12,
    BOOL = 26,
};

// Bounds-checked reads of little-endian values of 1, 2, 4 or 8 bytes.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : _bytes(bytes) {}

    // Built byte by byte, lowest first, so neither alignment nor the host's byte order matters.
    // The width must not exceed 8.
    uint64_t uint(size_t pos, size_t width) const {
        check(pos, width);
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) value |= uint64_t{_bytes[pos + i]} << (8 * i);
        return value;
    }
    int64_t sint(size_t pos, size_t width) const {
        const uint64_t raw = uint(pos, width);
        const unsigned bits = static_cast<unsigned>(8 * width);
        // Sign extension: the single byte 0xFE is 254 with its top bit set, and filling the bits
        // above gives -2. Eight-byte values skip this, as a shift by 64 is undefined.
        if (bits < 64 && (raw >> (bits - 1)) != 0) return static_cast<int64_t>(raw | (~uint64_t{0} << bits));
        return static_cast<int64_t>(raw);
    }
    double real(size_t pos, size_t width) const {
        if (width == 4) {
            const uint32_t raw = static_cast<uint32_t>(uint(pos, 4));
            float f;
            std::memcpy(&f, &raw, 4);
            return f;
        }
        if (width != 8)
            throw ModelFormatError("custom options: a number of " + std::to_string(width) + " bytes");
        const uint64_t raw = uint(pos, 8);
        double d;
        std::memcpy(&d, &raw, 8);
        return d;
    }
    // The position an offset stored at `pos` points back to.
    size_t back(size_t pos, size_t width) const {
        const uint64_t offset = uint(pos, width);
        // Offsets count backwards from their own position, so one larger than `pos` would wrap the
        // subtraction below.
        if (offset == 0 || offset > pos)
            throw ModelFormatError("custom options: an offset points outside the data");
        return pos - static_cast<size_t>(offset);
    }
    // The zero-terminated key at `pos`.
    std::string key(size_t pos) const {
        check(pos, 1);
        const void* end = std::memchr(_bytes.data() + pos, 0, _bytes.size() - pos);
        if (end == nullptr) throw ModelFormatError("custom options: a key has no end");
        return std::string(reinterpret_cast<const char*>(_bytes.data() + pos),
                           static_cast<const uint8_t*>(end) - (_bytes.data() + pos));
    }
    uint8_t byte(size_t pos) const { return static_cast<uint8_t>(uint(pos, 1)); }

private:
    void check(size_t pos, size_t width) const {
        // Compared by subtraction because `pos + width` could overflow; the first test keeps the
        // difference from wrapping.
        if (pos > _bytes.size() || width > _bytes.size() - pos) {
            throw ModelFormatError("custom options: a value lies outside the data");
        }
    }
    std::span<const uint8_t> _bytes;
};

// The low two bits are the width's power of two: 38 is 9 * 4 + 2, a MAP with slots of 4 bytes.
size_t width_of(uint8_t packed) { return size_t{1} << (packed & 3); }

}  // namespace

FlexMap FlexMap::read(std::span<const uint8_t> bytes) {
    FlexMap result;
    if (bytes.empty()) return result;
    const Reader r(bytes);
    if (bytes.size() < 3) throw ModelFormatError("custom options: too short for a FlexBuffers root");
    // The data ends with the root's value, its packed type and its width: in 20 bytes with width 1
    // these lie at 17, 18 and 19.
    const size_t root_width = r.byte(bytes.size() - 1);
    const uint8_t root_type = r.byte(bytes.size() - 2);
    if ((root_width != 1 && root_width != 2 && root_width != 4 && root_width != 8) ||
        root_width + 2 > bytes.size()) {
        throw ModelFormatError("custom options: unusable root width");
    }
    if ((root_type >> 2) != MAP) throw ModelFormatError("custom options: the root is not a map");
    const size_t width = width_of(root_type);
    const size_t values = r.back(bytes.size() - 2 - root_width, root_width);
    // Three slots precede the values: the keys' offset, the key width and the count. With width 1
    // and values at 10 they are at 7, 8 and 9.
    if (values < 3 * width) throw ModelFormatError("custom options: the map has no room for its header");
    const uint64_t count = r.uint(values - width, width);
    const size_t key_width = static_cast<size_t>(r.uint(values - 2 * width, width));
    if (key_width != 1 && key_width != 2 && key_width != 4 && key_width != 8) {
        throw ModelFormatError("custom options: unusable key width");
    }
    const size_t keys = r.back(values - 3 * width, width);
    // Each entry has a type byte of its own, so a larger count cannot be valid; the limit also
    // keeps the products below from overflowing.
    if (count > bytes.size()) throw ModelFormatError("custom options: the map is larger than the data");
    for (size_t i = 0; i < count; ++i) {
        const size_t key_at = keys + i * key_width;
        const std::string key = r.key(r.back(key_at, key_width));
        const size_t at = values + i * width;
        // The type bytes follow the last value: with values at 10, width 2 and 3 entries, they are
        // at 16, 17 and 18.
        const uint8_t packed = r.byte(values + count * width + i);
        switch (packed >> 2) {
            case INT:
                // Scalars sit in the slot itself, so the map's width applies, not the entry's. A
                // repeated key overwrites the earlier number.
                result._numbers[key] = static_cast<double>(r.sint(at, width));
                break;
            case UINT:
            case BOOL:
                result._numbers[key] = static_cast<double>(r.uint(at, width));
                break;
            case FLOAT:
                result._numbers[key] = r.real(at, width);
                break;
            case VECTOR_INT:
            case VECTOR_UINT: {
                // Here the entry's own width bits give the element size, while the slot holds an
                // offset to the first element, with the length just before it.
                const size_t element = width_of(packed);
                const size_t start = r.back(at, width);
                if (start < element) throw ModelFormatError("custom options: a vector has no size");
                const uint64_t n = r.uint(start - element, element);
                if (n > bytes.size())
                    throw ModelFormatError("custom options: a vector is larger than the data");
                std::vector<int64_t> list;
                for (size_t k = 0; k < n; ++k) {
                    list.push_back((packed >> 2) == VECTOR_INT
                                       ? r.sint(start + k * element, element)
                                       : static_cast<int64_t>(r.uint(start + k * element, element)));
                }
                result._integers[key] = std::move(list);
                break;
            }
            default:
                break;  // a kind no operator of ours reads
        }
    }
    return result;
}

// A key stored as a list, or of a skipped kind, counts as absent here.
std::optional<double> FlexMap::number(const std::string& key) const {
    const auto found = _numbers.find(key);
    if (found == _numbers.end()) return std::nullopt;
    return found->second;
}

// Returns a copy; an empty list is distinct from nullopt, and a lone number is not taken as a
// list.
std::optional<std::vector<int64_t>> FlexMap::integers(const std::string& key) const {
    const auto found = _integers.find(key);
    if (found == _integers.end()) return std::nullopt;
    return found->second;
}

}  // namespace orvanta
