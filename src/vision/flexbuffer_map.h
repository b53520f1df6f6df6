#pragma once
// The options of a TFLite custom operator: a FlexBuffers map at the root of a
// byte string, read without the FlexBuffers library.
//
// Only what the face models' operators use is read: numbers (signed,
// unsigned, floating, boolean) and vectors of whole numbers. Every offset and
// width is checked against the bytes; a malformed buffer throws
// ModelFormatError saying what is wrong, and never reads outside the bytes.
// Plain values; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvanta {

class FlexMap {
public:
    // Reads the root map; an empty buffer is an empty map. Throws ModelFormatError.
    static FlexMap read(std::span<const uint8_t> bytes);

    // The number under `key`; nothing when the key is absent or holds no number.
    std::optional<double> number(const std::string& key) const;
    // The whole numbers under `key`; nothing when absent or not such a vector.
    std::optional<std::vector<int64_t>> integers(const std::string& key) const;

private:
    std::map<std::string, double> _numbers;
    std::map<std::string, std::vector<int64_t>> _integers;
};

}  // namespace orvanta
