#include "ui/program_icon.h"

#include <filesystem>

#include <wx/log.h>

#include "utils/logger.h"

namespace orvanta {

wxIcon load_program_icon(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return wxIcon();
    wxIcon icon;
    bool loaded = false;
    {
        // The image reader reports a damaged file through the toolkit's log,
        // which would show it in a message box.
        wxLogNull quiet;
        loaded = icon.LoadFile(wxString::FromUTF8(path), wxBITMAP_TYPE_ICO) && icon.IsOk();
    }
    if (!loaded) {
        log().warn("The window icon {} could not be read; starting without it", path);
        return wxIcon();
    }
    return icon;
}

}  // namespace orvanta
