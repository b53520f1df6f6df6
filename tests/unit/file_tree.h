#pragma once
// Helpers for tests that write files into folder trees: writing a file with the
// folders above it, and listing every file a folder holds.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace orvanta::testing {

inline void write_with_folders(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    write_bytes(path, bytes);
}

// Every regular file below `folder`, as sorted paths relative to it.
inline std::vector<std::string> files_below(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace orvanta::testing
