#pragma once
// The general progress dialog of long tasks (the folder scan, the recomputing of
// the photo list): the toolkit's standard progress dialog,
// application-modal, with the elapsed time and an abort button, hidden by itself
// when it reaches 100.
//
// Owned by the main window, which subscribes "show.progress", "update.progress"
// and "hide.progress" and calls the handlers here; reports that name a task
// (the analysis, shown in the window) are not for this dialog and are ignored.
// User-interface thread only.
// The dialog is a child of the frame: it is destroyed here, or with the frame.
// An abort is noticed at the next update, or at the latest after TICK_MS, also
// when the task sends no updates (the folder scan); it takes the dialog down and
// publishes "cancel.task". The elapsed time goes on in the same rhythm.
//
// The toolkit's dialog refreshes its elapsed time only inside its Update(),
// which also lets the event loop run; there a posted result could replace or
// destroy the very dialog still inside Update(). So the tick never calls it: it
// reads the abort and writes the elapsed time without running the loop.
//
// Short work shows nothing: the dialog appears only once a task has run for
// SHOW_DELAY_MS without its "hide.progress". Until then the main window takes
// input as usual, and the latest title, message and value are kept for the
// dialog. A recompute of the photo list usually ends well within that time, so
// culling at speed never meets a dialog.
//
// While the dialog is up, the key handler given by the main window sees the keys
// pressed in it first, so that culling keys typed during a long recompute are
// not lost to the dialog.
//
// The dialog disables every other window while it is up, and the toolkit then
// forgets which control had the keyboard focus; the focus goes back to that
// control when the dialog goes (or to the default control when none had it), so
// that shortcut keys keep working after a scan or a change of filter.

#include <functional>
#include <optional>
#include <string>

#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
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

    // Starts a task: its dialog appears after SHOW_DELAY_MS, or at once when it
    // replaces a dialog that is up. Without a title or message the dialog says
    // "Please wait" and "Processing...".
    void on_show_progress(const ShowProgressPayload& payload);
    // Moves the bar (a value outside 0 to 100 is taken as the nearer end) and
    // replaces the message when one is given. Ignored without a task.
    void on_update_progress(const UpdateProgressPayload& payload);
    void on_hide_progress(const HideProgressPayload& payload);
    void on_hide_progress();
    // The control that takes the focus after a dialog when no control had it before.
    void set_default_focus(wxWindow* window) { _default_focus = window; }
    // Sees each key pressed in the dialog; returns true when it took the key.
    void set_key_handler(std::function<bool(wxKeyEvent&)> handler) { _key_handler = std::move(handler); }

    // The dialog while one exists (also once it has hidden itself at 100); null
    // otherwise, also while a task has not yet run long enough to show it.
    wxProgressDialog* general_progress_dialog() const { return _general_progress_dialog.get(); }
    // Whether a task has been shown and not yet hidden, with or without its dialog.
    bool task_running() const { return _task.has_value(); }

    static constexpr int MAXIMUM = 100;
    static constexpr int SHOW_DELAY_MS = 500;
    static constexpr int TICK_MS = 250;
    static constexpr const char* DEFAULT_TITLE = "Please wait";
    static constexpr const char* DEFAULT_MESSAGE = "Processing...";

private:
    // What the dialog shows, kept while it waits to appear.
    struct Task {
        wxString title;
        wxString message;
        int value = 0;
    };

    void show_dialog();
    void destroy_dialog();
    void on_tick();

    wxWindow& _frame;
    std::optional<Task> _task;
    wxTimer _show_timer;
    wxTimer _tick_timer;
    wxStopWatch _shown_for;  // since the dialog was created, as the dialog counts
    wxWeakRef<wxProgressDialog> _general_progress_dialog;
    // The control that had the focus before the first of a run of dialogs.
    wxWeakRef<wxWindow> _focus_before;
    wxWeakRef<wxWindow> _default_focus;
    std::function<bool(wxKeyEvent&)> _key_handler;
};

}  // namespace orvanta
