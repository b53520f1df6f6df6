#pragma once
// Locating the resource files shipped beside the program.
//
// The base folder is decided once: in the installed program it is
// <prefix>/share/orvanta (found from the executable's own location); in a
// development build it is the root of the source tree, which holds resources/
// and assets/.

#include <string>

namespace orvanta {

// The absolute path of a resource named by a relative path with forward
// slashes, e.g. "resources/shortcuts.json". The file need not exist.
std::string resource_path(const std::string& relative_path);

// The folder that resource_path resolves against.
const std::string& resource_base_directory();

}  // namespace orvanta
