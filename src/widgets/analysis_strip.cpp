/*
 * Turns analysis events into words, a gauge value and a state, and keeps the widgets in step with
 * them. A handler stores a translation key and its values in _words, then calls set_state, or
 * show_words when the state stays the same, to translate them and lay the row out again. After
 * construction _state changes only in set_state, which also decides the button's label and whether
 * gauge and strip are visible. Pressing Cancel changes nothing here by itself: the strip stays in
 * the running state until a task event brings a result.
 */
#include "widgets/analysis_strip.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include <algorithm>

#include "analysis/analysis_result.h"
#include "config/languages.h"
#include "model/app_config_manager.h"
#include "utils/theme.h"
#include "widgets/colour_button.h"

namespace orvanta {

namespace {

constexpr int GAUGE_RANGE = 100;
constexpr int GAUGE_WIDTH = 240;
constexpr int BORDER = 6;

// A payload without a task name gives false, so unnamed progress does not touch the strip.
bool is_analysis(const std::optional<std::string>& task) { return task && *task == ANALYSIS_TASK; }

}  // namespace

AnalysisStrip::AnalysisStrip(wxWindow* parent, AppConfigManager& app_config, Languages& languages)
    : wxPanel(parent, wxID_ANY), _app_config(app_config), _languages(languages) {
    _message = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    _gauge = new wxGauge(this, wxID_ANY, GAUGE_RANGE, wxDefaultPosition, wxSize(GAUGE_WIDTH, -1));
    _button = new ColourButton(this, wxID_ANY, wxEmptyString);
    _button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_button(); });

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(_message, 1, wxALIGN_CENTER_VERTICAL | wxALL, BORDER);
    row->Add(_gauge, 0, wxALIGN_CENTER_VERTICAL | wxALL, BORDER);
    row->Add(_button, 0, wxALIGN_CENTER_VERTICAL | wxALL, BORDER);
    // A line sets the strip apart from the photo area above it.
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND);
    sizer->Add(row, 0, wxEXPAND);
    SetSizer(sizer);

    bind_events();
    apply_language();
    apply_theme();
    // Has to agree with the initial State::hidden, because set_state calls Show only when the
    // state moves to or from hidden.
    Hide();
}

void AnalysisStrip::bind_events() {
    _subscriptions += AppEventSubscriptions::show_progress([this](const ShowProgressPayload& payload) {
        if (is_analysis(payload.task)) on_show(payload);
    });
    _subscriptions += AppEventSubscriptions::update_progress([this](const UpdateProgressPayload& payload) {
        if (is_analysis(payload.task)) on_update(payload);
    });
    _subscriptions += AppEventSubscriptions::task_event(
        [this](const EventDataPayload& payload) { on_task_event(payload); });
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload&) { apply_theme(); });
    _subscriptions +=
        AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
}

// The label keeps its last words after a dismissal, so the state decides whether they count.
std::string AnalysisStrip::text() const {
    return _state == State::hidden ? std::string() : _message->GetLabel().utf8_string();
}

int AnalysisStrip::gauge_value() const { return _gauge->GetValue(); }

void AnalysisStrip::on_show(const ShowProgressPayload& payload) {
    _words = {"analysis_starting", {std::to_string(payload.total.value_or(0))}};
    _gauge->SetValue(0);
    set_state(State::running);
}

void AnalysisStrip::on_update(const UpdateProgressPayload& payload) {
    if (_state != State::running) return;  // late news of a run that has ended
    // The gauge moves even when the counts are missing, and the text then stays as it was. A value
    // of 130 is held at 100.
    _gauge->SetValue(std::clamp(payload.value, 0, GAUGE_RANGE));
    if (payload.done && payload.total) {
        _words = {"analysis_progress", {std::to_string(*payload.done), std::to_string(*payload.total)}};
        show_words();
    }
}

void AnalysisStrip::on_task_event(const EventDataPayload& payload) {
    const auto result = AnalysisComplete::read(payload);
    if (!result) return;
    // Tested first, so a cancelled run reports how many photos it processed even if some were
    // already marked.
    if (result->cancelled) {
        _words = {"analysis_cancelled", {std::to_string(result->processed)}};
    } else if (result->marked.empty()) {
        _words = {"analysis_no_issues", {}};
    } else {
        _words = {"analysis_found", {std::to_string(result->marked.size())}};
    }
    set_state(State::ended);
}

void AnalysisStrip::on_button() {
    if (_state == State::running) {
        AppEvents::cancel_task();
    } else {
        set_state(State::hidden);
    }
}

// Expects _words to be set already, since it shows them. Calling it with the present state is
// allowed and just renews the texts, which apply_language relies on. Going from running to ended
// swaps the label and hides the gauge without a new layout of the parent.
void AnalysisStrip::set_state(State state) {
    const bool was_shown = _state != State::hidden;
    _state = state;
    _gauge->Show(state == State::running);
    _button->SetLabel(wxString::FromUTF8(
        _languages.get_text(state == State::running ? "button_cancel" : "analysis_dismiss")));
    show_words();
    if (was_shown != (state != State::hidden)) {
        Show(state != State::hidden);
        if (GetParent()) GetParent()->Layout();
    }
}

void AnalysisStrip::show_words() {
    const std::string text = orvanta::get_text(_languages.current(), _words.key, _words.values);
    _message->SetLabel(wxString::FromUTF8(text));
    _message->SetToolTip(wxString::FromUTF8(text));
    // A new button label or a hidden gauge changes the room left for the message, so the row is
    // laid out each time.
    Layout();
}

void AnalysisStrip::apply_language() {
    // Before the first run _words has no key to look up, so only the button is translated while
    // hidden.
    if (_state == State::hidden) {
        _button->SetLabel(wxString::FromUTF8(_languages.get_text("button_cancel")));
        return;
    }
    set_state(_state);
}

void AnalysisStrip::apply_theme() {
    orvanta::apply_theme(this, _app_config.theme());
    Refresh();
}

}  // namespace orvanta
