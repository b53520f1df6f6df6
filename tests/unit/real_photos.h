#pragma once
// A folder of real photos for tests that run a reader over many: the skimage
// photos of tests/data (unpacked by the set-up), linked into a scratch folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace orvanta::testing {

// Links every JPEG and PNG of tests/data into `folder`; their paths there.
inline std::vector<std::string> link_real_photos(const TempDir& folder) {
    std::vector<std::string> photos;
    for (const auto& entry : std::filesystem::directory_iterator(ORVANTA_TEST_DATA)) {
        const std::string ending = entry.path().extension().string();
        if (!entry.is_regular_file() || (ending != ".jpg" && ending != ".png")) continue;
        photos.push_back(folder.file(entry.path().filename().string()));
        std::filesystem::create_symlink(entry.path(), photos.back());
    }
    if (photos.size() < 20) ADD_FAILURE() << "the skimage photos are missing: run scripts/setup";
    return photos;
}

}  // namespace orvanta::testing
