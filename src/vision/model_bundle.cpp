/*
 * Opens a zip archive read-only and loads the named entries whole into memory, keyed by name. A
 * missing required entry throws, while a missing optional one is left out of the map. Archive and
 * entry handles are owned by unique_ptr, so an exception on the way releases them too.
 */
#include "vision/model_bundle.h"

#include <zip.h>

#include <algorithm>
#include <memory>

#include "vision/flatbuffer_view.h"

namespace orvanta {
namespace {

constexpr size_t FIRST_READ_BYTES = size_t{64} << 10;

struct ArchiveCloser {
    // Closes the archive without writing anything back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// For a failed zip_open, which leaves only a code and no archive to ask. The text is copied before
// zip_error_fini, as it may belong to the error object.
std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::vector<uint8_t> read_entry(zip_t* archive, const std::string& name, uint64_t max_bytes) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0) {
        throw ModelFormatError("the bundle has no entry \"" + name + "\"");
    }
    // stat.size means something only when its valid bit is set. A size equal to max_bytes is still
    // accepted.
    if ((stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > max_bytes) {
        throw ModelFormatError("entry \"" + name + "\" of the bundle has an unusable size");
    }
    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen(archive, name.c_str(), 0));
    if (!file) throw ModelFormatError("entry \"" + name + "\" cannot be opened: " + zip_strerror(archive));
    // The buffer grows with the bytes actually read, not with the size the
    // archive claims: a few damaged bytes claiming hundreds of megabytes must not
    // cost that much memory before the entry turns out to be short.
    const size_t size = static_cast<size_t>(stat.size);
    std::vector<uint8_t> bytes;
    while (bytes.size() < size) {
        const size_t done = bytes.size();
        // Each step at most doubles the buffer: with full reads, an entry of 200 KiB arrives as
        // 64, 64 and 72 KiB.
        const size_t step = std::min(size - done, std::max(done, FIRST_READ_BYTES));
        bytes.resize(done + step);
        const zip_int64_t got = zip_fread(file.get(), bytes.data() + done, step);
        if (got <= 0) {
            throw ModelFormatError("entry \"" + name + "\" of the bundle is damaged: " +
                                   (got < 0 ? zip_file_strerror(file.get()) : "it ends early"));
        }
        // A read may return less than asked; trimming keeps bytes.size() equal to the bytes
        // received, which is where the next read continues.
        bytes.resize(done + static_cast<size_t>(got));
    }
    // libzip checks the entry's CRC when a read reaches its end.
    uint8_t beyond;
    const zip_int64_t extra = zip_fread(file.get(), &beyond, 1);
    // Only 0, the end of the entry, is accepted. An empty entry skips the loop but still passes
    // through this check.
    if (extra != 0) {
        throw ModelFormatError("entry \"" + name + "\" of the bundle is damaged: " +
                               (extra < 0 ? zip_file_strerror(file.get()) : "it is longer than its size"));
    }
    return bytes;
}

}  // namespace

std::map<std::string, std::vector<uint8_t>> read_model_bundle(const std::string& path,
                                                              const std::vector<std::string>& entries,
                                                              uint64_t max_entry_bytes) {
    return read_model_bundle(path, entries, {}, max_entry_bytes);
}

std::map<std::string, std::vector<uint8_t>> read_model_bundle(const std::string& path,
                                                              const std::vector<std::string>& required,
                                                              const std::vector<std::string>& optional,
                                                              uint64_t max_entry_bytes) {
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!archive)
        throw ModelFormatError("cannot read " + path + " as a model bundle: " + zip_error_text(error));
    std::map<std::string, std::vector<uint8_t>> result;
    // The first required entry that fails ends the whole call, so no partial map is returned.
    for (const auto& name : required) result[name] = read_entry(archive.get(), name, max_entry_bytes);
    for (const auto& name : optional) {
        // Only absence is excused: an optional entry that is present but damaged or too large
        // throws like a required one.
        if (zip_name_locate(archive.get(), name.c_str(), 0) >= 0)
            result[name] = read_entry(archive.get(), name, max_entry_bytes);
    }
    return result;
}

}  // namespace orvanta
