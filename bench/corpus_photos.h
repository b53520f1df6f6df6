#pragma once
// The benchmarks' photo corpus: the folder the runners make
// ($ORVANTA_BENCH_CORPUS) and the 24-megapixel JPEGs in it, in name order.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace orvanta::bench {

inline std::filesystem::path corpus() {
    const char* dir = std::getenv("ORVANTA_BENCH_CORPUS");
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

inline std::vector<std::string> corpus_photos() {
    std::vector<std::string> photos;
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(corpus() / "photos_24mp", error)) {
        if (e.path().extension() == ".jpg") photos.push_back(e.path().string());
    }
    std::sort(photos.begin(), photos.end());
    return photos;
}

}  // namespace orvanta::bench
