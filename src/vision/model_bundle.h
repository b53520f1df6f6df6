#pragma once
// Reading the model files out of a MediaPipe task bundle, which is a zip archive
// (read with libzip; stored or compressed entries, CRCs checked).
//
// Any thread; no shared state.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvanta {

// The named entries of the zip archive at `path`, each read whole.
// Throws ModelFormatError when the file is not a zip archive, an entry is
// missing or larger than `max_entry_bytes`, or an entry cannot be read intact.
std::map<std::string, std::vector<uint8_t>> read_model_bundle(const std::string& path,
                                                              const std::vector<std::string>& entries,
                                                              uint64_t max_entry_bytes = uint64_t{256} << 20);

// The same, with entries that may be missing: each of `optional` is in the
// result only when the archive has it. A present entry that cannot be read
// intact throws all the same.
std::map<std::string, std::vector<uint8_t>> read_model_bundle(const std::string& path,
                                                              const std::vector<std::string>& required,
                                                              const std::vector<std::string>& optional,
                                                              uint64_t max_entry_bytes = uint64_t{256} << 20);

}  // namespace orvanta
