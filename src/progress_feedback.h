#pragma once
// The general progress dialog of long tasks (the folder scan, the recomputing of
// the photo list, the analysis): the toolkit's standard progress dialog,
// application-modal, with the elapsed time and an abort button, hidden by itself
// when it reaches 100.
//
// Owned by the main window, which subscribes "show.progress", "update.progress"
// and "hide.progress" and calls the handlers here. User-interface thread only.
// The dialog is a child of the frame: it is destroyed here, or with the frame.
// An abort is noticed at the next update, which then takes the dialog down and
// publishes "cancel.task".
//
// The dialog disables every other window while it is up, and the toolkit then
// forgets which control had the keyboard focus; the focus goes back to that
// control when the dialog goes (or to the default control when none had it), so
// that shortcut keys keep working after a scan or a change of filter.

#include <wx/progdlg.h>
#include <wx/weakref.h>

#include "events.h"

namespace orvanta {

class ProgressFeedback {
public:
    // `frame` is the parent of the dialog.
    explicit ProgressFeedback(wxWindow& frame);
    ~ProgressFeedback();
    ProgressFeedback(const ProgressFeedback&) = delete;
    ProgressFeedback& operator=(const ProgressFeedback&) = delete;

    // Replaces a dialog that is shown. Without a title or message the dialog
    // says "Please wait" and "Processing...".
    void on_show_progress(const ShowProgressPayload& payload);
    // Moves the bar (a value outside 0 to 100 is taken as the nearer end) and
    // replaces the message when one is given. Ignored without a dialog.
    void on_update_progress(const UpdateProgressPayload& payload);
    void on_hide_progress();
    // The control that takes the focus after a dialog when no control had it before.
    void set_default_focus(wxWindow* window) { _default_focus = window; }

    // The dialog while one exists (also once it has hidden itself at 100); null otherwise.
    wxProgressDialog* general_progress_dialog() const { return _general_progress_dialog.get(); }

    static constexpr int MAXIMUM = 100;
    static constexpr const char* DEFAULT_TITLE = "Please wait";
    static constexpr const char* DEFAULT_MESSAGE = "Processing...";

private:
    void destroy_dialog();

    wxWindow& _frame;
    wxWeakRef<wxProgressDialog> _general_progress_dialog;
    // The control that had the focus before the first of a run of dialogs.
    wxWeakRef<wxWindow> _focus_before;
    wxWeakRef<wxWindow> _default_focus;
};

}  // namespace orvanta
