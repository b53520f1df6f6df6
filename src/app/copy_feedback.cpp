#include "app/copy_feedback.h"

#include <wx/defs.h>

#include <algorithm>

#include "config/languages.h"
#include "copying/copy_manager.h"
#include "copying/source_guard.h"
#include "ui/dialog_service.h"
#include "widgets/progress_dialog.h"

namespace orvanta {

namespace {

// A count of the event's data; 0 when missing or not a whole number.
long long count_of(const nlohmann::json& data, const char* key) {
    if (!data.is_object()) return 0;
    const auto found = data.find(key);
    // Signed and unsigned integers pass. A value written as 3.0 is stored as a float and so counts
    // as 0, as does the text "3".
    if (found == data.end() || !found->is_number_integer()) return 0;
    return found->get<long long>();
}

// "• photo: reason", one line for each photo the event's list `key` names.
std::string photo_lines(const nlohmann::json& data, const char* key) {
    std::string lines;
    if (!data.is_object() || !data.contains(key) || !data[key].is_array()) return lines;
    for (const nlohmann::json& listed : data[key]) {
        if (!listed.is_object()) continue;
        if (!lines.empty()) lines += "\n";
        lines += "\u2022 " + listed.value("src", std::string("?")) + ": " +
                 listed.value("reason", std::string("?"));
    }
    return lines;
}

// A text of the event's data; `fallback` when missing or not a text.
std::string text_of(const nlohmann::json& data, const char* key, const std::string& fallback = "unknown") {
    if (!data.is_object()) return fallback;
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) return fallback;
    return found->get<std::string>();
}

}  // namespace

CopyFeedback::CopyFeedback(wxWindow& frame, DialogService& dialogs, const Languages& languages,
                           CopyManager& copy_manager)
    : _frame(frame), _dialogs(dialogs), _languages(languages), _copy_manager(copy_manager) {}

// When the frame has already destroyed the dialog, the weak reference is null and this does
// nothing.
CopyFeedback::~CopyFeedback() { _close_dialog(); }

void CopyFeedback::on_copy_event(const EventDataPayload& payload) {
    if (_closing || !payload.event) return;
    const std::string& event = *payload.event;
    // An event without data becomes an empty object: its counts then read as 0 and its reason as
    // "unknown".
    const nlohmann::json data = payload.data.value_or(nlohmann::json::object());
    if (event == "copy_started") {
        _open_dialog();
    } else if (event == "copy_progress") {
        _show_count(data);
    } else if (event == "copy_finished" || event == "copy_cancelled" || event == "copy_error") {
        // The dialog goes first, or it would stay up, still showing a running copy, until the user
        // answered the message box.
        _close_dialog();
        _report_end(event, data);
    }
}

// Without a running copy nothing is asked. When the close cannot be refused, the && skips the
// question and the copy is cancelled at once. Any answer but Yes keeps both the window and the
// copy, and wxNO_DEFAULT makes that the preselected one.
bool CopyFeedback::confirm_close(bool can_refuse) {
    if (_copy_manager.is_running()) {
        // The copy dialog stays on top of the frame's other windows: the question
        // belongs to it, so that it comes up in front.
        wxWindow* parent = _progress_dialog ? static_cast<wxWindow*>(_progress_dialog.get()) : &_frame;
        if (can_refuse && _dialogs.message_box(parent, _languages.get_text("copy_in_progress_warning"),
                                               _languages.get_text("confirm_exit"),
                                               wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) != wxYES) {
            return false;
        }
        _copy_manager.cancel_copy();
    }
    _closing = true;
    _close_dialog();
    return true;
}

void CopyFeedback::_open_dialog() {
    // Only one copy runs at a time; a stray dialog would otherwise stay up for good.
    _close_dialog();
    auto* dialog = new ProgressDialog(&_frame, _languages.get_text("copy_progress_title"),
                                      _languages.get_text("copy_progress_message"), true);
    // The copy's own end ("copy_cancelled") takes the dialog down with its message.
    dialog->set_cancel_handler([this] { _copy_manager.cancel_copy(); });
    // The handler is looked up at each key press, so it may be set or replaced while the dialog is
    // open. With none set the result is false and the key stays with the dialog.
    dialog->set_key_handler([this](wxKeyEvent& event) { return _key_handler && _key_handler(event); });
    _progress_dialog = dialog;
    dialog->ShowWithoutActivating();
}

void CopyFeedback::_show_count(const nlohmann::json& data) {
    // A count can arrive with no dialog up, for instance after the frame has destroyed it.
    if (!_progress_dialog) return;
    _progress_dialog->update(_languages.get_text("copy_progress_message") + " " +
                             std::to_string(count_of(data, "completed")) + "/" +
                             std::to_string(count_of(data, "total")));
    _progress_dialog->pulse();
}

void CopyFeedback::_close_dialog() {
    if (!_progress_dialog) return;
    _progress_dialog->Destroy();
    // Destroy() only queues the deletion of a top-level window, so the weak reference would still
    // point at the dialog for a while. Clearing it by hand makes progress_dialog() null at once
    // and prevents a second Destroy().
    _progress_dialog = nullptr;
}

std::string CopyFeedback::_count_lines(const nlohmann::json& data) const {
    std::string lines;
    if (const long long there = count_of(data, "already_there"); there > 0) {
        lines += "\n" + _languages.get_text("copy_already_there_message", there);
    }
    if (const long long undecided = count_of(data, "without_decision"); undecided > 0) {
        lines += "\n\n\u26a0 " + _languages.get_text("copy_without_decision_message", undecided) + "\n" +
                 photo_lines(data, "undecided");
    }
    return lines;
}

void CopyFeedback::_report_end(const std::string& event, const nlohmann::json& data) {
    // What is new in the destination; the photos already there were not written again.
    const long long copied = std::max(0LL, count_of(data, "success") - count_of(data, "already_there"));
    const long long failed = count_of(data, "failed");
    if (event == "copy_finished") {
        // The toolkit's message boxes draw no icon on some desktops: the sign
        // in the text makes the warning plain everywhere.
        std::string message = failed > 0
                                  ? "\u26a0 " + _languages.get_text("copy_failed_message", copied, failed)
                                  : _languages.get_text("copy_finished_message") + "\n\n" +
                                        _languages.get_text("copy_count_message", copied);
        message += _count_lines(data);
        if (failed > 0)
            message +=
                "\n\n" + _languages.get_text("copy_first_failures") + "\n" + photo_lines(data, "failures");
        const bool troubled = failed > 0 || count_of(data, "without_decision") > 0;
        _dialogs.message_box(&_frame, message,
                             _languages.get_text(troubled ? "copy_failed_title" : "copy_finished_title"),
                             wxOK | (troubled ? wxICON_WARNING : wxICON_INFORMATION));
    } else if (event == "copy_cancelled") {
        std::string message = _languages.get_text("copy_cancelled_message");
        // What a cancel left in the destination, when the event tells it; the
        // jobs it stopped count as failed and are not listed.
        if (data.is_object() && data.contains("success")) {
            message += "\n\n" + _languages.get_text("copy_count_message", copied) + _count_lines(data);
        }
        _dialogs.message_box(&_frame, message, _languages.get_text("copy_cancelled_title"),
                             wxOK | wxICON_WARNING);
    } else {
        const std::string reason = text_of(data, "reason");
        std::string message;
        if (reason == "no_destination") {
            message = _languages.get_text("copy_error_no_destination");
        } else if (reason == OVERLAP_REASON) {
            message = _languages.get_text("copy_error_overlap", text_of(data, "source", "?"),
                                          text_of(data, "destination", "?"));
        } else {
            message = _languages.get_text("copy_error_message") + ": " + reason;
        }
        _dialogs.message_box(&_frame, message, _languages.get_text("copy_error_title"), wxOK | wxICON_ERROR);
    }
}

}  // namespace orvanta
