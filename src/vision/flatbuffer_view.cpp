/*
 * Walks a FlatBuffers buffer from its root offset through tables and vectors, turning each
 * relative offset into an absolute byte position. A table is checked when it is built: its vtable
 * and its own extent must fit the buffer. Field lookups then go through the vtable and yield a
 * position, or 0 for an absent field, which the accessors turn into a fallback, an empty vector or
 * nullopt. A failed check throws ModelFormatError, mostly with the name the caller gave the table.
 */
#include "vision/flatbuffer_view.h"

#include <cstring>

namespace orvanta {
namespace {

template <typename T>
T read_at(std::span<const uint8_t> bytes, size_t pos, const char* what) {
    // Compares by subtraction, because pos + sizeof(T) could wrap around for a huge pos.
    if (pos > bytes.size() || bytes.size() - pos < sizeof(T)) {
        throw ModelFormatError(std::string("truncated or corrupt model: ") + what +
                               " lies outside the file (byte " + std::to_string(pos) + " of " +
                               std::to_string(bytes.size()) + ")");
    }
    T value;
    // Copied bytewise because pos need not be aligned for T; the value takes the host's byte
    // order.
    std::memcpy(&value, bytes.data() + pos, sizeof(T));
    return value;
}

// A vector's length word at `pos`, with its elements checked to fit the buffer.
FbVector vector_at(std::span<const uint8_t> bytes, size_t pos, size_t element_size, const char* what) {
    const uint32_t count = read_at<uint32_t>(bytes, pos, what);
    const size_t start = pos + 4;
    // The read above proved that start is within the buffer, so the subtraction cannot go below
    // zero. The product is taken in 64 bits, so a large count is not cut to 32.
    if (static_cast<uint64_t>(count) * element_size > bytes.size() - start) {
        throw ModelFormatError(std::string("truncated or corrupt model: ") + what + " of " +
                               std::to_string(count) + " elements runs past the end of the file");
    }
    return FbVector(bytes, start, count);
}

}  // namespace

int32_t FbVector::int32_at(uint32_t i) const {
    if (i >= _size) throw ModelFormatError("corrupt model: vector index out of range");
    return read_at<int32_t>(_bytes, _start + size_t{4} * i, "vector element");
}

FbTable FbVector::table_at(uint32_t i, const char* what) const {
    if (i >= _size)
        throw ModelFormatError(std::string("corrupt model: no ") + what + " #" + std::to_string(i));
    // Each element is an offset counted from its own position: one at byte 100 holding 24 leads to
    // the table at 124.
    const size_t at = _start + size_t{4} * i;
    const uint32_t offset = read_at<uint32_t>(_bytes, at, what);
    return FbTable(_bytes, at + offset, what);
}

FbTable FbTable::root(std::span<const uint8_t> bytes) {
    if (bytes.size() < 8)
        throw ModelFormatError("not a TFLite model: the file is only " + std::to_string(bytes.size()) +
                               " bytes long");
    return FbTable(bytes, read_at<uint32_t>(bytes, 0, "root offset"), "model root");
}

FbTable::FbTable(std::span<const uint8_t> bytes, size_t pos, const char* what)
    : _bytes(bytes), _pos(pos), _what(what) {
    // The hop is signed and subtracted, so the vtable may lie on either side: for a table at 100,
    // 20 leads to 80 and -20 to 120. In 64 bits a result before the buffer shows up as negative.
    const int64_t back = read_at<int32_t>(bytes, pos, what);
    const int64_t vtable = static_cast<int64_t>(pos) - back;
    if (vtable < 0 || static_cast<uint64_t>(vtable) >= bytes.size()) {
        throw ModelFormatError(std::string("corrupt model: the field table of ") + what +
                               " lies outside the file");
    }
    _vtable = static_cast<size_t>(vtable);
    _vtable_size = read_at<uint16_t>(bytes, _vtable, what);
    _table_size = read_at<uint16_t>(bytes, _vtable + 2, what);
    // A vtable starts with two 16-bit sizes, its own and the table's, followed by 16-bit slots;
    // hence at least 4 bytes and an even size.
    if (_vtable_size < 4 || _vtable_size % 2 != 0 || _vtable_size > bytes.size() - _vtable) {
        throw ModelFormatError(std::string("corrupt model: bad field table for ") + what);
    }
    // The table's size includes the 4-byte hop at its start.
    if (_table_size < 4 || _table_size > bytes.size() - pos) {
        throw ModelFormatError(std::string("truncated or corrupt model: ") + what +
                               " runs past the end of the file");
    }
}

// Returns 0 for an absent field, which no present field can have, since its offset is at least 4.
// Field 3 has its slot at 4 + 2 * 3 = 10 and so needs a vtable of 12 bytes; a shorter vtable
// simply means that the field is absent.
size_t FbTable::field_position(int field, size_t value_size) const {
    const size_t slot = 4 + size_t{2} * static_cast<size_t>(field);
    if (field < 0 || slot + 2 > _vtable_size) return 0;
    const uint16_t offset = read_at<uint16_t>(_bytes, _vtable + slot, _what);
    if (offset == 0) return 0;
    if (offset < 4 || offset + value_size > _table_size) {
        throw ModelFormatError(std::string("corrupt model: field ") + std::to_string(field) + " of " + _what +
                               " lies outside its table");
    }
    return _pos + offset;
}

// The target is not checked here; vector_at and the FbTable constructor do that when they read it.
size_t FbTable::follow_offset(size_t at) const { return at + read_at<uint32_t>(_bytes, at, _what); }

void FbTable::copy_out(size_t pos, void* out, size_t size) const {
    if (pos > _bytes.size() || _bytes.size() - pos < size) {
        throw ModelFormatError(std::string("truncated or corrupt model: a field of ") + _what +
                               " lies outside the file");
    }
    std::memcpy(out, _bytes.data() + pos, size);
}

FbVector FbTable::vector(int field, size_t element_size) const {
    const size_t at = field_position(field, 4);
    if (at == 0) return {};
    return vector_at(_bytes, follow_offset(at), element_size, _what);
}

std::optional<FbTable> FbTable::table(int field) const {
    const size_t at = field_position(field, 4);
    if (at == 0) return std::nullopt;
    return FbTable(_bytes, follow_offset(at), _what);
}

// An absent field gives an empty string, just like a present one of length 0.
std::string FbTable::string(int field) const {
    const FbVector chars = vector(field, 1);
    const auto span = chars.bytes();
    return std::string(span.begin(), span.end());
}

}  // namespace orvanta
