#include "app/modal_dialogs.h"

#include <wx/dialog.h>

#include <algorithm>

namespace orvanta {

int ModalDialogs::Enter(wxDialog* dialog) {
    _open.push_back(dialog);
    return wxID_NONE;
}

void ModalDialogs::Exit(wxDialog* dialog) {
    const auto found = std::find(_open.rbegin(), _open.rend(), dialog);
    if (found != _open.rend()) _open.erase(std::next(found).base());
}

void ModalDialogs::cancel_all() {
    // The innermost first: an outer dialog's loop ends only once the ones above it have.
    for (auto dialog = _open.rbegin(); dialog != _open.rend(); ++dialog) {
        if ((*dialog)->IsModal()) (*dialog)->EndModal(wxID_CANCEL);
    }
}

}  // namespace orvanta
