#pragma once
// Tools, Analysis Settings: the limits the analysis judges photos by, each on a
// slider with its value, a line saying what it means and how many of the
// analysed photos it would flag, decided from the stored findings as the slider
// moves; below them the number of photos flagged for review under both.
//
// Apply ends the dialog with wxID_OK, Cancel (or Escape, or the title bar's
// close) with wxID_CANCEL;
// Restore Defaults only moves the sliders. The dialog changes nothing itself:
// whoever showed it reads limits() and applies them. The store must outlive the
// dialog. User-interface thread only.

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "analysis/findings.h"

class wxGridBagSizer;
class wxSlider;
class wxStaticText;

namespace orvanta {

class ColourButton;
class Languages;

class AnalysisSettingsDialog : public wxDialog {
public:
    // The eye slider moves in hundredths of the ratio.
    static constexpr int EYE_STEPS_PER_UNIT = 100;

    // `limits` are shown on the sliders, rounded to their steps and kept within
    // their ranges; `theme` is a theme name as the settings hold it.
    AnalysisSettingsDialog(wxWindow* parent, const Languages& languages, const std::string& theme,
                           const FindingsStore& store, const AnalysisLimits& limits);

    // The limits the sliders stand at.
    AnalysisLimits limits() const;

    wxSlider* blur_slider() const { return _blur.slider; }
    wxSlider* eye_slider() const { return _eye.slider; }
    // The sliders' values as numbers ("100", "0.20").
    wxStaticText* blur_value() const { return _blur.value; }
    wxStaticText* eye_value() const { return _eye.value; }
    // How many analysed photos each limit flags, and the total flagged by both.
    wxStaticText* blur_count() const { return _blur.count; }
    wxStaticText* eye_count() const { return _eye.count; }
    wxStaticText* flagged_total() const { return _flagged_total; }

private:
    struct LimitRow {
        wxSlider* slider = nullptr;
        wxStaticText* value = nullptr;
        wxStaticText* count = nullptr;
    };
    // The limit's title, slider row and explanation, in rows `row` to `row` + 2 of `grid`.
    LimitRow add_limit(wxWindow* parent, wxGridBagSizer* grid, int row, const std::string& title_key,
                       const std::string& help_key, int low, int high, int value, const wxString& widest_value);
    void restore_defaults();
    // Values and counts for where the sliders now stand.
    void show_limits();
    void colour(const std::string& theme);

    const Languages& _languages;
    const FindingsStore& _store;
    LimitRow _blur{};
    LimitRow _eye{};
    wxStaticText* _flagged_total = nullptr;
    std::vector<wxStaticText*> _help_lines;
    wxWindow* _panel = nullptr;
};

}  // namespace orvanta
