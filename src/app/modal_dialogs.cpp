#include "app/modal_dialogs.h"

#include <dlfcn.h>
#include <wx/dialog.h>

#include <algorithm>

namespace orvanta {
namespace {

// GTK's "Cancel" answer (GTK_RESPONSE_CANCEL), which the toolkit's message box
// turns into wxID_CANCEL.
constexpr int GTK_CANCEL_RESPONSE = -6;

// The toolkit's message box runs GTK's own dialog loop (gtk_dialog_run), which
// only an answer ends, and the toolkit has no call to give one. GTK is loaded
// already (the toolkit runs on it); its function is looked up where it is, so
// that building needs no GTK headers. Without it the box waits for its answer.
void answer_cancel(void* gtk_dialog) {
    using Respond = void (*)(void*, int);
    static const auto respond = reinterpret_cast<Respond>(::dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    if (respond && gtk_dialog) respond(gtk_dialog, GTK_CANCEL_RESPONSE);
}

}  // namespace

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
        if ((*dialog)->IsModal()) {
            (*dialog)->EndModal(wxID_CANCEL);
        } else {
            answer_cancel((*dialog)->GetHandle());
        }
    }
}

}  // namespace orvanta
