#include "app/progress_feedback.h"

#include <algorithm>

#include <wx/intl.h>
#include <wx/stattext.h>

namespace orvanta {

namespace {

wxString text_or(const std::optional<std::string>& text, const char* fallback) {
    return wxString::FromUTF8(text && !text->empty() ? *text : std::string(fallback));
}

// The dialog's elapsed-time value: the text that follows its "Elapsed time:" caption.
wxStaticText* elapsed_time_label(wxWindow& dialog) {
    const wxString caption = wxGetTranslation("Elapsed time:");
    bool after_caption = false;
    for (wxWindow* child : dialog.GetChildren()) {
        auto* text = dynamic_cast<wxStaticText*>(child);
        if (!text) continue;
        if (after_caption) return text;
        after_caption = text->GetLabel() == caption;
    }
    return nullptr;
}

// As the dialog itself writes it: hours, minutes and seconds.
wxString elapsed_text(long milliseconds) {
    const long seconds = milliseconds / 1000;
    return wxString::Format("%ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

}  // namespace

ProgressFeedback::ProgressFeedback(wxWindow& frame) : _frame(frame) {
    _show_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { show_dialog(); });
    _tick_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { on_tick(); });
}

ProgressFeedback::~ProgressFeedback() {
    _show_timer.Stop();
    _tick_timer.Stop();
    destroy_dialog();
}

void ProgressFeedback::on_show_progress(const ShowProgressPayload& payload) {
    if (payload.task) return;
    _task = Task{text_or(payload.title, DEFAULT_TITLE), text_or(payload.message, DEFAULT_MESSAGE), 0};
    // A task that follows one whose dialog is up (the scan's recompute) keeps the
    // user informed without a gap.
    if (_general_progress_dialog) {
        show_dialog();
        return;
    }
    _show_timer.StartOnce(SHOW_DELAY_MS);
}

void ProgressFeedback::show_dialog() {
    _show_timer.Stop();
    if (!_task) return;
    if (!_general_progress_dialog) _focus_before = wxWindow::FindFocus();
    destroy_dialog();
    auto* dialog = new wxProgressDialog(_task->title, _task->message, MAXIMUM, &_frame,
                                        wxPD_APP_MODAL | wxPD_ELAPSED_TIME | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
    // On X11, wxGTK holds a new window's showing back until the window manager
    // has told the size of its frame, and completes it even when the window was
    // hidden meanwhile: a dialog that reached 100 that early would come back.
    dialog->Bind(wxEVT_SHOW, [dialog](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown() && dialog->GetValue() >= MAXIMUM) dialog->Hide();
    });
    dialog->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (!_key_handler || !_key_handler(event)) event.Skip();
    });
    _shown_for.Start();
    if (_task->value > 0) dialog->Update(_task->value);
    _general_progress_dialog = dialog;
    _tick_timer.Start(TICK_MS);
}

void ProgressFeedback::on_tick() {
    if (!_general_progress_dialog || !_task) return;
    if (_general_progress_dialog->WasCancelled()) {
        on_hide_progress();
        AppEvents::cancel_task();
        return;
    }
    if (wxStaticText* elapsed = elapsed_time_label(*_general_progress_dialog)) {
        const wxString text = elapsed_text(_shown_for.Time());
        if (elapsed->GetLabel() != text) elapsed->SetLabel(text);
    }
}

void ProgressFeedback::on_update_progress(const UpdateProgressPayload& payload) {
    if (!_task || payload.task) return;
    _task->value = std::clamp(payload.value, 0, MAXIMUM);
    if (payload.message) _task->message = wxString::FromUTF8(*payload.message);
    if (!_general_progress_dialog) {
        // A task that is done before its dialog was due never shows one.
        if (_task->value >= MAXIMUM) _show_timer.Stop();
        return;
    }
    const bool go_on = payload.message ? _general_progress_dialog->Update(_task->value, _task->message)
                                       : _general_progress_dialog->Update(_task->value);
    if (go_on) return;
    on_hide_progress();
    AppEvents::cancel_task();
}

void ProgressFeedback::on_hide_progress(const HideProgressPayload& payload) {
    if (!payload.task) on_hide_progress();
}

void ProgressFeedback::on_hide_progress() {
    _show_timer.Stop();
    _task.reset();
    const bool had_dialog = _general_progress_dialog;
    destroy_dialog();
    wxWindow* focus = _focus_before ? _focus_before.get() : _default_focus.get();
    if (had_dialog && focus != nullptr && focus->IsShownOnScreen() && focus->IsEnabled()) focus->SetFocus();
    _focus_before = nullptr;
}

void ProgressFeedback::destroy_dialog() {
    _tick_timer.Stop();
    // Deleted at once rather than at idle time: a dialog that replaces it must
    // not have its hold on the other windows undone by this one's late end.
    delete _general_progress_dialog.get();
    _general_progress_dialog = nullptr;
}

}  // namespace orvanta
