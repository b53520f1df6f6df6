/*
 * Builds the dialog in which two sliders set the blur and eye limits, and shows at once what those
 * limits would flag. Sliders hold whole numbers, so slider_position() turns a limit into a
 * position and limits() turns the positions back. Each slider movement runs show_limits(), which
 * asks the store for counts under the current limits and rewrites the labels. restore_defaults()
 * takes the same path after moving the sliders. The constructor has to create both rows and the
 * total label before the first show_limits(), because that method uses them all.
 */
#include "ui/analysis_settings_dialog.h"

#include <algorithm>
#include <cmath>

#include <wx/gbsizer.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "config/languages.h"
#include "utils/theme.h"
#include "widgets/colour_button.h"

namespace orvanta {
namespace {

// A limit as a slider position: `steps` per unit, rounded, within the range.
int slider_position(double limit, const std::pair<double, double>& range, int steps) {
    // NaN and both infinities become the low end of the range; NaN would otherwise pass through
    // clamp, and lround has no defined result for it. Rounding matters too: 0.29 * 100 is slightly
    // below 29 in floating point, and a plain cast would give 28.
    const double clamped = std::clamp(std::isfinite(limit) ? limit : range.first, range.first, range.second);
    return static_cast<int>(std::lround(clamped * steps));
}

// The eye limit in hundredths, written with two decimals whatever the locale.
wxString eye_text(int hundredths) { return wxString::Format("%d.%02d", hundredths / 100, hundredths % 100); }

// The label is owned by its parent window, as wxWidgets children are, so callers only place it and
// never delete it.
wxStaticText* bold_text(wxWindow* parent, const wxString& text) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->SetFont(label->GetFont().Bold());
    return label;
}

constexpr int GAP = 12;

}  // namespace

AnalysisSettingsDialog::AnalysisSettingsDialog(wxWindow* parent, const Languages& languages, const std::string& theme,
                                               const FindingsStore& store, const AnalysisLimits& limits)
    : wxDialog(parent, wxID_ANY, wxString::FromUTF8(languages.get_text("analysis_settings"))),
      _languages(languages),
      _store(store) {
    _panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // One grid for both limits, so that their sliders, values and counts line up.
    auto* limits_grid = new wxGridBagSizer(GAP / 3, 0);
    column->Add(limits_grid, 0, wxEXPAND);

    // One step per unit: the blur slider moves in whole numbers. The range ends go through the
    // same conversion as the value, so all three are in slider steps. The last argument only
    // reserves room for the value label.
    _blur = add_limit(_panel, limits_grid, 0, "blur_limit", "blur_limit_help",
                      slider_position(BLUR_LIMIT_RANGE.first, BLUR_LIMIT_RANGE, 1),
                      slider_position(BLUR_LIMIT_RANGE.second, BLUR_LIMIT_RANGE, 1),
                      slider_position(limits.blur, BLUR_LIMIT_RANGE, 1), "1000");
    // add_limit() fills three rows, so blur takes rows 0 to 2 and eye rows 4 to 6; row 3 is the
    // gap between them.
    limits_grid->Add(0, GAP, wxGBPosition(3, 0));
    _eye = add_limit(_panel, limits_grid, 4, "eye_limit", "eye_limit_help",
                     slider_position(EYE_LIMIT_RANGE.first, EYE_LIMIT_RANGE, EYE_STEPS_PER_UNIT),
                     slider_position(EYE_LIMIT_RANGE.second, EYE_LIMIT_RANGE, EYE_STEPS_PER_UNIT),
                     slider_position(limits.eye, EYE_LIMIT_RANGE, EYE_STEPS_PER_UNIT), "0.00");
    // Only the slider column takes up extra width; values and counts keep theirs.
    limits_grid->AddGrowableCol(0);

    column->AddSpacer(GAP);
    column->Add(new wxStaticLine(_panel), 0, wxEXPAND);
    column->AddSpacer(GAP);
    _flagged_total = bold_text(_panel, wxEmptyString);
    column->Add(_flagged_total, 0, wxEXPAND);
    column->AddSpacer(GAP + GAP / 2);

    auto* restore = new ColourButton(_panel, wxID_ANY, wxString::FromUTF8(languages.get_text("restore_defaults")));
    // Apply carries wxID_OK because wxDialog's own button handling closes the dialog for that
    // identifier, whereas wxID_APPLY would leave it open. Cancel closes it the same way, so
    // neither needs a handler here.
    auto* apply = new ColourButton(_panel, wxID_OK, wxString::FromUTF8(languages.get_text("apply")));
    auto* cancel = new ColourButton(_panel, wxID_CANCEL, wxString::FromUTF8(languages.get_text("button_cancel")));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(restore);
    buttons->AddStretchSpacer();
    buttons->Add(apply);
    buttons->AddSpacer(GAP / 2);
    buttons->Add(cancel);
    column->Add(buttons, 0, wxEXPAND);
    restore->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { restore_defaults(); });
    // The dialog finds its Escape button only among native buttons; Escape
    // clicks the owner-drawn Cancel here instead.
    Bind(wxEVT_CHAR_HOOK, [cancel](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers()) {
            // Without Skip() the hook would swallow the key, and arrow keys, for instance, would
            // no longer reach the slider that has the focus.
            event.Skip();
            return;
        }
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(cancel);
        cancel->ProcessWindowEvent(click);
    });

    auto* border = new wxBoxSizer(wxVERTICAL);
    border->Add(column, 1, wxEXPAND | wxALL, GAP + GAP / 2);
    _panel->SetSizer(border);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(_panel, 1, wxEXPAND);

    // The order counts: show_limits() fills the labels, the total among them, which was created
    // empty, and only then does SetSizerAndFit() measure the contents. Colouring needs the help
    // lines that add_limit() collected.
    show_limits();
    colour(theme);
    SetSizerAndFit(outer);
    CentreOnParent();
    _blur.slider->SetFocus();
}

AnalysisSettingsDialog::LimitRow AnalysisSettingsDialog::add_limit(wxWindow* parent, wxGridBagSizer* grid, int row,
                                                                   const std::string& title_key,
                                                                   const std::string& help_key, int low, int high,
                                                                   int value, const wxString& widest_value) {
    grid->Add(bold_text(parent, wxString::FromUTF8(_languages.get_text(title_key))), wxGBPosition(row, 0), wxGBSpan(1, 3));

    LimitRow limit{};
    limit.slider = new wxSlider(parent, wxID_ANY, value, low, high, wxDefaultPosition, wxSize(320, -1),
                              wxSL_HORIZONTAL);
    limit.slider->SetLineSize(1);
    // A page is a twentieth of the range: 200 steps give 10. Under 20 steps the integer division
    // gives 0, which max raises to 1.
    limit.slider->SetPageSize(std::max(1, (high - low) / 20));
    // show_limits() reads both rows, so this handler must not run before the constructor has
    // stored the second one.
    limit.slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { show_limits(); });
    // The value and the count are given the room of their widest texts, so that
    // moving the slider never shifts the row.
    limit.value = new wxStaticText(parent, wxID_ANY, widest_value, wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    limit.value->SetMinSize(limit.value->GetBestSize());
    // The total stands in for both numbers, as a count of flagged photos has at most as many
    // digits as the number analysed.
    const std::string total = std::to_string(_store.size());
    limit.count = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(_languages.get_text("limit_count", total, total)),
                                   wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    limit.count->SetMinSize(limit.count->GetBestSize());
    grid->Add(limit.slider, wxGBPosition(row + 1, 0), wxDefaultSpan, wxEXPAND);
    grid->Add(limit.value, wxGBPosition(row + 1, 1), wxDefaultSpan,
              wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxLEFT, GAP / 2);
    grid->Add(limit.count, wxGBPosition(row + 1, 2), wxDefaultSpan,
              wxALIGN_CENTER_VERTICAL | wxLEFT, GAP + GAP / 2);

    auto* help = new wxStaticText(parent, wxID_ANY, wxString::FromUTF8(_languages.get_text(help_key)));
    // Kept so that colour() can find the explanations again; the windows still belong to their
    // parent.
    _help_lines.push_back(help);
    grid->Add(help, wxGBPosition(row + 2, 0), wxGBSpan(1, 3));
    return limit;
}

AnalysisLimits AnalysisSettingsDialog::limits() const {
    // The eye position is made a double before the division, so 29 gives 0.29; dividing as
    // integers would give 0.
    return {static_cast<double>(_blur.slider->GetValue()),
            static_cast<double>(_eye.slider->GetValue()) / EYE_STEPS_PER_UNIT};
}

void AnalysisSettingsDialog::restore_defaults() {
    const AnalysisLimits defaults;
    _blur.slider->SetValue(slider_position(defaults.blur, BLUR_LIMIT_RANGE, 1));
    _eye.slider->SetValue(slider_position(defaults.eye, EYE_LIMIT_RANGE, EYE_STEPS_PER_UNIT));
    // SetValue() sends no wxEVT_SLIDER, so the labels must be refreshed by hand, once both sliders
    // have moved.
    show_limits();
}

void AnalysisSettingsDialog::show_limits() {
    const FindingsStore::Counts counts = _store.count(limits());
    const std::size_t analysed = _store.size();
    _blur.value->SetLabel(wxString::Format("%d", _blur.slider->GetValue()));
    _eye.value->SetLabel(eye_text(_eye.slider->GetValue()));
    _blur.count->SetLabel(wxString::FromUTF8(_languages.get_text("limit_count", counts.blurry, analysed)));
    _eye.count->SetLabel(wxString::FromUTF8(_languages.get_text("limit_count", counts.eyes_closed, analysed)));
    // The total is the store's own figure, not the sum of the two counts, which would count a
    // photo failing both limits twice.
    _flagged_total->SetLabel(wxString::FromUTF8(_languages.get_text("flagged_for_review", counts.flagged)));
}

void AnalysisSettingsDialog::colour(const std::string& theme) {
    apply_theme(this, theme);
    // The explanations read as notes beside the controls.
    const wxColour& note = get_theme_settings(theme).at("grey");
    // Set after apply_theme(), which is given the whole dialog, so that the note colour has the
    // last word.
    for (wxStaticText* help : _help_lines) help->SetForegroundColour(note);
}

}  // namespace orvanta
