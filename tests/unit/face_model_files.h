#pragma once
// The real face models of resources/face_landmarker.task (made by scripts/setup),
// and small tools to write damaged copies of them for tests.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvanta::testing {

using Bytes = std::vector<uint8_t>;

// The bundle's path; tests that need it fail with a message when it is missing.
std::string face_bundle_path();

// The model files of the bundle, by entry name (both meshes).
const std::map<std::string, Bytes>& face_model_files();

// Writes a zip archive with the given entries, stored uncompressed like the real bundle.
void write_zip(const std::filesystem::path& path, const std::map<std::string, Bytes>& entries);

void write_file(const std::filesystem::path& path, const Bytes& bytes);

// The model with the values of every float weight shuffled within its tensor
// (same values, same sizes, the flatbuffer intact): it reads and runs, and
// computes nonsense.
Bytes with_shuffled_weights(Bytes model);

// A fresh empty folder under the system's temporary folder, removed when the
// test program ends.
std::filesystem::path fresh_folder(const std::string& name);

// Positions inside a TFLite flatbuffer, found the way a reader finds them, so
// that a test can damage one chosen field.
class FlatbufferPatcher {
public:
    explicit FlatbufferPatcher(Bytes& bytes) : _b(bytes) {}

    size_t root() const { return u32(0); }
    // Byte position of a table's field value, 0 when absent.
    size_t field(size_t table, int field) const;
    // The table an offset field points to.
    size_t table_field(size_t table, int field) const { return deref(this->field(table, field)); }
    // The i-th element of a vector field: its position, and for vectors of
    // tables the table it points to.
    size_t element(size_t table, int field, uint32_t i, size_t size = 4) const;
    size_t table_element(size_t table, int field, uint32_t i) const {
        return deref(element(table, field, i));
    }
    uint32_t vector_size(size_t table, int field) const { return u32(deref(this->field(table, field))); }

    // Turns every operator code `from` (stored in the 8-bit field) into `to`.
    void replace_opcode(uint8_t from, uint8_t to);

    uint32_t u32(size_t pos) const;
    void put_u32(size_t pos, uint32_t value);

private:
    size_t deref(size_t pos) const { return pos + u32(pos); }
    Bytes& _b;
};

}  // namespace orvanta::testing
