#pragma once
// Bounds-checked, read-only access to a FlatBuffers binary (the container of
// .tflite models), without the FlatBuffers library.
//
// Every offset, length and field read is checked against the buffer: a malformed
// buffer throws ModelFormatError naming what is wrong, never reads outside the
// bytes. Offsets in FlatBuffers only point forward (unsigned), apart from the
// one signed hop from a table to its vtable, so navigation cannot loop.
//
// The views hold a pointer to the bytes; the bytes must outlive them. Plain
// values: any thread may use its own views.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace orvanta {

// A model file (or bundle) that cannot be used; the message says why.
class ModelFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FbTable;

// A vector of scalars, offsets to tables, or offsets to strings.
class FbVector {
public:
    FbVector() = default;
    FbVector(std::span<const uint8_t> bytes, size_t start, uint32_t size)
        : _bytes(bytes), _start(start), _size(size) {}

    uint32_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    int32_t int32_at(uint32_t i) const;
    // The i-th element of a vector of tables.
    FbTable table_at(uint32_t i, const char* what) const;
    // The raw bytes of a vector of ubyte.
    std::span<const uint8_t> bytes() const { return _bytes.subspan(_start, _size); }

private:
    std::span<const uint8_t> _bytes;
    size_t _start = 0;
    uint32_t _size = 0;
};

class FbTable {
public:
    // The root table of a buffer.
    static FbTable root(std::span<const uint8_t> bytes);
    // The table at byte position `pos`; `what` names it in error messages.
    FbTable(std::span<const uint8_t> bytes, size_t pos, const char* what);

    bool has(int field) const { return field_position(field) != 0; }
    int8_t int8(int field, int8_t fallback) const { return scalar(field, fallback); }
    uint8_t uint8(int field, uint8_t fallback) const { return scalar(field, fallback); }
    int32_t int32(int field, int32_t fallback) const { return scalar(field, fallback); }
    uint32_t uint32(int field, uint32_t fallback) const { return scalar(field, fallback); }
    // Offset fields; an absent vector is empty, an absent table is nullopt.
    FbVector vector(int field, size_t element_size) const;
    std::optional<FbTable> table(int field) const;
    std::string string(int field) const;

private:
    template <typename T>
    T scalar(int field, T fallback) const {
        const size_t at = field_position(field, sizeof(T));
        if (at == 0) return fallback;
        T value;
        copy_out(at, &value, sizeof(T));
        return value;
    }
    // Position of the field's value in the buffer, or 0 when absent.
    size_t field_position(int field, size_t value_size = 0) const;
    void copy_out(size_t pos, void* out, size_t size) const;
    size_t follow_offset(size_t at) const;

    std::span<const uint8_t> _bytes;
    size_t _pos = 0;
    size_t _vtable = 0;
    uint16_t _vtable_size = 0;
    uint16_t _table_size = 0;
    const char* _what = "";
};

}  // namespace orvanta
