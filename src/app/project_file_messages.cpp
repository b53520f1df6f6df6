/*
 * Turns a project's lock state into translated boxes or text, where the lock holder's description
 * is itself a translated text filled into a slot of the outer one.
 */
#include "app/project_file_messages.h"

#include <wx/defs.h>

#include "config/languages.h"
#include "saving/project_file.h"
#include "ui/dialog_service.h"

namespace orvanta {

bool ProjectFileMessages::confirm_read_only(const ProjectFile& file) const {
    // Slots are filled by position: here the path comes first, then the owner, while the read-only
    // notice takes them the other way round. A translation has to keep its key's order.
    const int answer = _dialogs.choice_box(
        &_frame, _languages.get_text("open_elsewhere_message", file.path(), _owner_text(file)),
        _languages.get_text("open_elsewhere_title"),
        {_languages.get_text("button_open_read_only"), _languages.get_text("button_cancel")}, wxICON_WARNING);
    // Any answer other than wxYES counts as not opening the project.
    return answer == wxYES;
}

void ProjectFileMessages::tell_read_only(const ProjectFile& file) const {
    _dialogs.message_box(&_frame, _languages.get_text("read_only_notice", _owner_text(file), file.path()),
                         _languages.get_text("read_only_title"), wxOK | wxICON_INFORMATION);
}

std::string ProjectFileMessages::about_owner(const char* key, const ProjectFile& file) const {
    return _languages.get_text(key, _owner_text(file));
}

void ProjectFileMessages::tell_kept_both(const std::string& original, const std::string& copy) const {
    _dialogs.message_box(&_frame, _languages.get_text("changed_outside_message", original, copy),
                         _languages.get_text("changed_outside_title"), wxOK | wxICON_WARNING);
}

std::string ProjectFileMessages::_owner_text(const ProjectFile& file) const {
    const LockOwner& owner = file.lock().owner();
    // Without a known owner, the pid, host and time are left out of the text.
    if (!owner.known()) return _languages.get_text("lock_owner_unknown");
    return _languages.get_text("lock_owner", owner.pid, owner.host, owner.since);
}

}  // namespace orvanta
