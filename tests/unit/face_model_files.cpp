/*
 * Supplies tests with face model files and with altered copies of them. The models are read once
 * from the bundle, can be changed in memory by editing their flatbuffer bytes in place, and can
 * then be written out as a plain file or packed into a new zip. The edits overwrite existing bytes
 * and never insert or remove any, so the offsets stored inside a model stay valid.
 */
#include "face_model_files.h"

#include <zip.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "test_support.h"
#include "vision/face_landmarker.h"
#include "vision/model_bundle.h"

namespace fs = std::filesystem;

namespace orvanta::testing {

std::string face_bundle_path() {
    return std::string(ORVANTA_SOURCE_ROOT) + "/resources/face_landmarker.task";
}

// The map is built on the first call and shared by later ones. If loading throws, the static stays
// uninitialised and the next call tries again.
const std::map<std::string, Bytes>& face_model_files() {
    static const std::map<std::string, Bytes> files = [] {
        if (!fs::exists(face_bundle_path())) {
            throw std::runtime_error("missing " + face_bundle_path() + ": run scripts/setup to build it");
        }
        auto entries = read_model_bundle(face_bundle_path(),
                                         {FaceLandmarker::DETECTOR_ENTRY, FaceLandmarker::ATTENTION_LANDMARKS_ENTRY},
                                         {FaceLandmarker::FULL_RANGE_DETECTOR_ENTRY, FaceLandmarker::LANDMARKS_ENTRY});
        // Checked here so that tests can look up these two entries without testing for them.
        for (const char* entry : {FaceLandmarker::FULL_RANGE_DETECTOR_ENTRY, FaceLandmarker::LANDMARKS_ENTRY}) {
            if (entries.count(entry) == 0) {
                throw std::runtime_error(face_bundle_path() + " has no " + entry + ": run scripts/setup");
            }
        }
        return entries;
    }();
    return files;
}

void write_zip(const fs::path& path, const std::map<std::string, Bytes>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("cannot create " + path.string());
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves ownership of the bytes with the caller. libzip reads them only in
        // zip_close, so `entries` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
        if (index < 0) {
            // The archive takes over the source only when adding succeeds; after a failure it
            // still has to be freed here.
            zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + name);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The file is written at this point. A failed close leaves the archive open, so it must be
    // discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write " + path.string());
    }
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Permutes the values inside each float weight buffer, keeping the model's structure, size and set
// of values. The fixed seed makes repeated runs shuffle alike.
Bytes with_shuffled_weights(Bytes model) {
    constexpr int MODEL_SUBGRAPHS = 2, MODEL_BUFFERS = 4, GRAPH_TENSORS = 0, TENSOR_TYPE = 1, TENSOR_BUFFER = 2,
                  BUFFER_DATA = 0;
    FlatbufferPatcher p(model);
    const size_t graph = p.table_element(p.root(), MODEL_SUBGRAPHS, 0);
    std::mt19937 random(11);
    for (uint32_t i = 0; i < p.vector_size(graph, GRAPH_TENSORS); ++i) {
        const size_t tensor = p.table_element(graph, GRAPH_TENSORS, i);
        const size_t type_at = p.field(tensor, TENSOR_TYPE), buffer_at = p.field(tensor, TENSOR_BUFFER);
        const uint8_t type = type_at == 0 ? 0 : model[type_at];  // 0 float32, 1 float16
        // Skips tensors of other types and those without a buffer; an absent buffer field means
        // index 0, which is treated as holding no weights.
        if (type > 1 || buffer_at == 0 || p.u32(buffer_at) == 0) continue;
        const size_t buffer = p.table_element(p.root(), MODEL_BUFFERS, p.u32(buffer_at));
        if (p.field(buffer, BUFFER_DATA) == 0) continue;
        // The data vector is counted in bytes: 12 bytes of float32 give 3 values, and the loop
        // below then runs for k = 3 and 2.
        const size_t size = type == 1 ? 2 : 4, count = p.vector_size(buffer, BUFFER_DATA) / size;
        uint8_t* data = model.data() + p.element(buffer, BUFFER_DATA, 0, 1);
        for (size_t k = count; k > 1; --k) {  // Fisher-Yates on whole values
            const size_t j = std::uniform_int_distribution<size_t>(0, k - 1)(random);
            std::swap_ranges(data + (k - 1) * size, data + k * size, data + j * size);
        }
    }
    return model;
}

fs::path fresh_folder(const std::string& name) {
    // Callers keep only the path, so the folders live as long as the program.
    static std::vector<std::unique_ptr<TempDir>> made;
    made.push_back(std::make_unique<TempDir>(name));
    return made.back()->path();
}

// Copies the bytes because `pos` need not be aligned. In a 100-byte model, 96 is the last position
// accepted.
uint32_t FlatbufferPatcher::u32(size_t pos) const {
    if (pos + 4 > _b.size()) throw std::out_of_range("patch position outside the model");
    uint32_t value;
    std::memcpy(&value, _b.data() + pos, 4);
    return value;
}

void FlatbufferPatcher::put_u32(size_t pos, uint32_t value) {
    if (pos + 4 > _b.size()) throw std::out_of_range("patch position outside the model");
    std::memcpy(_b.data() + pos, &value, 4);
}

// Returns the position of a field's value, or 0 when the table doesn't store it. A table starts
// with a signed distance back to its vtable, whose 16-bit slots follow a 4-byte header.
size_t FlatbufferPatcher::field(size_t table, int field) const {
    const size_t vtable = table - static_cast<int32_t>(u32(table));
    uint16_t vtable_size, offset = 0;
    std::memcpy(&vtable_size, _b.data() + vtable, 2);
    // Older or trimmed vtables may end before this slot: with a size of 8 only fields 0 and 1
    // exist, as field 2 would start at byte 8.
    if (4 + 2 * static_cast<size_t>(field) < vtable_size)
        std::memcpy(&offset, _b.data() + vtable + 4 + 2 * field, 2);
    return offset == 0 ? 0 : table + offset;
}

// Changes every matching operator code. An entry that doesn't store the field is left alone even
// when `from` is 0, as there is no byte to overwrite.
void FlatbufferPatcher::replace_opcode(uint8_t from, uint8_t to) {
    constexpr int MODEL_OPCODES = 1, DEPRECATED_BUILTIN_CODE = 0;
    for (uint32_t i = 0; i < vector_size(root(), MODEL_OPCODES); ++i) {
        const size_t code = field(table_element(root(), MODEL_OPCODES, i), DEPRECATED_BUILTIN_CODE);
        if (code != 0 && _b[code] == from) _b[code] = to;
    }
}

// The field must be present and `i` within the vector. The 4 skips the element count: for a vector
// at 100 with 4-byte elements, element 2 is at 112.
size_t FlatbufferPatcher::element(size_t table, int field, uint32_t i, size_t size) const {
    return deref(this->field(table, field)) + 4 + size * i;
}

}  // namespace orvanta::testing
