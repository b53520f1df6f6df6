/*
 * Finds the resource folder from the executable's location, falling back to the source tree, and
 * resolves relative paths against it.
 */
#include "utils/paths.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

#ifndef ORVANTA_SOURCE_ROOT
#error "ORVANTA_SOURCE_ROOT must name the source tree's root"
#endif

namespace orvanta {
namespace {

std::string decide_base_directory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // For example, /usr/bin/orvanta leads to /usr/share/orvanta. It is accepted only if it
        // holds "resources", so a build-tree binary falls through.
        const fs::path installed = exe.parent_path().parent_path() / "share" / "orvanta";
        if (fs::is_directory(installed / "resources", ec)) return installed.string();
    }
    return fs::path(ORVANTA_SOURCE_ROOT).lexically_normal().string();
}

}  // namespace

const std::string& resource_base_directory() {
    static const std::string base = decide_base_directory();
    return base;
}

std::string resource_path(const std::string& relative_path) {
    return (fs::path(resource_base_directory()) / relative_path).string();
}

}  // namespace orvanta
