#pragma once
// Reads a file's XMP back with exiftool, a reader independent of the writer, as
// another photo program would: the keywords of both bags, the label and the
// rating, and any tag asked for by name.

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvanta::testing {

struct XmpReadBack {
    std::vector<std::string> subject;
    std::vector<std::string> hierarchical;
    std::string label;
    std::string rating;
    nlohmann::json tags;  // every tag exiftool gave, by name
};

inline std::vector<std::string> exiftool_list(const nlohmann::json& value) {
    if (value.is_null()) return {};
    if (!value.is_array()) return {value.is_string() ? value.get<std::string>() : value.dump()};
    std::vector<std::string> items;
    for (const auto& item : value) items.push_back(item.is_string() ? item.get<std::string>() : item.dump());
    return items;
}

inline XmpReadBack read_xmp(const std::string& file) {
    const std::string command = "exiftool -j -n -XMP:all -EXIF:Orientation '" + file + "' 2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        ::pclose(pipe);
    }
    XmpReadBack back;
    const nlohmann::json parsed = nlohmann::json::parse(out, nullptr, false);
    if (!parsed.is_array() || parsed.empty()) {
        ADD_FAILURE() << "exiftool read nothing from " << file << ": " << out;
        return back;
    }
    back.tags = parsed[0];
    back.subject = exiftool_list(back.tags.value("Subject", nlohmann::json()));
    back.hierarchical = exiftool_list(back.tags.value("HierarchicalSubject", nlohmann::json()));
    back.label = back.tags.value("Label", std::string());
    if (back.tags.contains("Rating")) back.rating = back.tags["Rating"].dump();
    return back;
}

}  // namespace orvanta::testing
