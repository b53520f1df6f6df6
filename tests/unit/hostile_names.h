#pragma once
// Album names that are no usable folder name, or that would lead a copy out of
// the destination folder, with two harmless ones that a safe name could clash with.

#include <string>
#include <vector>

namespace orvanta::testing {

// `absolute` is an absolute path used as one of the names.
inline std::vector<std::string> hostile_album_names(const std::string& absolute) {
    return {
        "",       ".",         "..",
        "/",      "../escape", "../../escape",
        absolute, "a/../../b", std::string("nul\0../x", 8),
        "..\\x",  "_",         "Default",
    };
}

}  // namespace orvanta::testing
