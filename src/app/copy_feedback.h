#pragma once
// What the user sees of a copy: the copy dialog with its count while photos are
// copied, the message box at the end, and the question asked when the window is
// closed during a copy.
//
// Owned by the main window, which subscribes "copy.event" and calls
// on_copy_event; it keeps references to the window's own objects and lives no
// longer than they do. User-interface thread only. Message boxes go through the
// DialogService. The copy dialog is a child of the frame: it is destroyed here
// when the copy ends, or with the frame.
//
// The copy runs while the user goes on culling: the copy dialog comes up without
// taking the keyboard focus, and keys pressed in it (once it has been clicked)
// go to the key handler, as in the main window. The question asked at close is
// put in front of the copy dialog, which otherwise stays on top of it.

#include <functional>
#include <string>

#include "events.h"

// After the standard headers: it needs <type_traits> without including it.
#include <wx/weakref.h>

class wxKeyEvent;
class wxWindow;

namespace orvanta {

class CopyManager;
class DialogService;
class Languages;
class ProgressDialog;

class CopyFeedback {
public:
    // `frame` is the parent of the dialogs.
    CopyFeedback(wxWindow& frame, DialogService& dialogs, const Languages& languages,
                 CopyManager& copy_manager);
    ~CopyFeedback();
    CopyFeedback(const CopyFeedback&) = delete;
    CopyFeedback& operator=(const CopyFeedback&) = delete;

    // "copy_started" opens the copy dialog (its Cancel button cancels the copy),
    // "copy_progress" shows the count, and "copy_finished", "copy_cancelled" and
    // "copy_error" close it and say how the copy ended. A finished copy tells how
    // many photos were copied, how many were already there (not written again)
    // and how many went without their decision, with the first reasons; when
    // some failed, a warning says how many, with the first failures and their
    // reasons. A cancelled copy tells the same counts, without the failures. A
    // destination that overlaps the source is refused by name, both folders
    // given. Other events are ignored.
    void on_copy_event(const EventDataPayload& payload);

    // Whether the window may close. During a copy the user is asked (unless the
    // close cannot be refused); on Yes the copy is cancelled. Once this says yes,
    // the copy dialog is gone and later copy events show nothing, so that no
    // message box appears for a window that is going away.
    bool confirm_close(bool can_refuse);

    // Sees the keys pressed in the copy dialog; returns true when it took the key.
    void set_key_handler(std::function<bool(wxKeyEvent&)> handler) { _key_handler = std::move(handler); }

    // The copy dialog while a copy runs; null otherwise.
    ProgressDialog* progress_dialog() const { return _progress_dialog.get(); }

private:
    void _open_dialog();
    void _show_count(const nlohmann::json& data);
    void _close_dialog();
    void _report_end(const std::string& event, const nlohmann::json& data);
    // The lines for the photos already there and those copied without their decision.
    std::string _count_lines(const nlohmann::json& data) const;

    wxWindow& _frame;
    DialogService& _dialogs;
    const Languages& _languages;
    CopyManager& _copy_manager;
    wxWeakRef<ProgressDialog> _progress_dialog;
    std::function<bool(wxKeyEvent&)> _key_handler;
    bool _closing = false;
};

}  // namespace orvanta
