/*
 * Builds one warning from the damage record, choosing its text by whether a kept path is present
 * and shortening the parser's error on the way, then shows it in a box with only an OK button.
 */
#include "app/damaged_settings_notice.h"

#include <wx/defs.h>

#include <string>

#include "config/languages.h"
#include "model/app_config_manager.h"
#include "ui/dialog_service.h"

namespace orvanta {
namespace {

// The parser names itself first ("[json.exception.parse_error.101] parse error
// at line 3, ..."); the user needs only where and what.
std::string readable(const std::string& error) {
    const std::size_t end = error.find("] ");
    // rfind at position 0 matches only a leading "[json.", so other errors that contain "] " pass
    // through whole. The npos check matters because npos + 2 wraps to 1 and would cut off the
    // first character.
    return error.rfind("[json.", 0) == 0 && end != std::string::npos ? error.substr(end + 2) : error;
}

}  // namespace

void tell_of_damaged_settings(wxWindow* parent, DialogService& dialogs, const Languages& languages,
                              const DamagedSettings& damaged) {
    // An empty kept_path means no copy was kept, so keep_error gives the reason. The two texts
    // take their arguments in different orders: path first here, the parse error first below.
    const std::string message = damaged.kept_path.empty()
                                    ? languages.get_text("settings_damaged_not_kept", damaged.path,
                                                         readable(damaged.error), damaged.keep_error)
                                    : languages.get_text("settings_damaged_kept", readable(damaged.error),
                                                         damaged.kept_path, damaged.recovered);
    dialogs.message_box(parent, message, languages.get_text("settings_damaged_title"), wxOK | wxICON_WARNING);
}

}  // namespace orvanta
