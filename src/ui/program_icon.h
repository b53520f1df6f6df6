#pragma once
// The program's icon, shipped beside it as an icon file. User-interface thread
// only (it makes a bitmap).

#include <string>

#include <wx/icon.h>

namespace orvanta {

// The icon file, relative to the resource folder (resource_path).
inline constexpr const char* PROGRAM_ICON = "assets/logos/orvanta_logo64x64.ico";

// Reads the icon file at `path`. A missing file gives an invalid icon and is not
// reported. A file that cannot be read (damaged, not an icon) gives an invalid
// icon and a warning in the log, and never the toolkit's own error box, which
// at start would hide behind the maximised window: the program starts without
// its icon.
wxIcon load_program_icon(const std::string& path);

}  // namespace orvanta
