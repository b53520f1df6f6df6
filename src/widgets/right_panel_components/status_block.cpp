/*
 * Shows the state of the current photo and of the view as a column of labels. Bus events drive it:
 * the handlers call update methods that build their texts afresh from the photo manager, the
 * project, the findings and the view state, so little is stored here beyond the loupe scale and
 * the notice's key. The status line and the notice wrap to the frame's width; both remember the
 * width they were wrapped for, and a size event wraps them again only when it differs. A change in
 * their height goes through relayout_column(), which passes it up to the scrolled side panel.
 */
#include "widgets/right_panel_components/status_block.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "config/languages.h"
#include "controllers/photo_manager.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"
#include "model/state/ui_state.h"
#include "saving/analysis_findings.h"
#include "widgets/right_panel_components/photo_xmp_line.h"
#include "widgets/shortened_label.h"

namespace fs = std::filesystem;

namespace orvanta {
namespace {

// 1024 * 1024, so 3145728 bytes read as 3.00 MB.
constexpr double BYTES_PER_MB = 1048576.0;

// ALL leaves the switch and shares the final return. With no default case, a compiler that checks
// enum switches can point out a new filter that has no text.
const char* view_mode_key(PhotoViewOptions filter) {
    switch (filter) {
        case PhotoViewOptions::SELECTED: return "mode_preview_selected";
        case PhotoViewOptions::REJECTED: return "mode_preview_rejected";
        case PhotoViewOptions::PENDING: return "mode_preview_pending";
        case PhotoViewOptions::REVIEW_REQUIRED: return "mode_preview_review";
        case PhotoViewOptions::ALL: break;
    }
    return "mode_selection";
}

// A line that may be longer than the side panel is wide: it ends in an
// ellipsis instead of widening the panel.
wxStaticText* create_line(wxWindow* parent) { return new ShortenedLabel(parent, wxST_ELLIPSIZE_END); }

}  // namespace

// Gives whole numbers from 10 up and one decimal below: 99.96 becomes "99", 9.97 becomes "9.9" and
// 3.0 becomes "3". NaN and infinity are turned away first, since converting them to an integer is
// undefined.
std::string format_score(double value) {
    char text[32];
    if (!std::isfinite(value)) return "-";
    // Cut, not rounded: a score just under a whole-number limit never reads as the limit.
    const double whole = std::floor(value);
    const auto end = value >= 10 || value == whole
                         ? std::to_chars(text, text + sizeof text, static_cast<long long>(whole)).ptr
                         : std::to_chars(text, text + sizeof text, std::floor(value * 10) / 10,
                                         std::chars_format::fixed, 1).ptr;
    return std::string(text, end);
}

// Names the reasons with the score and the limit it was held against, or gives the general review
// text when there are no findings or none of them breaks a limit now. `findings` may be null; it
// is read only once a reason has been found.
wxString review_status_text(const Languages& languages, const PhotoFindings* findings,
                            const AnalysisLimits& limits) {
    const ReviewReasons reasons = findings ? review_reasons(*findings, limits) : ReviewReasons{};
    if (!reasons.any()) {
        return wxString::FromUTF8(languages.get_text("photo_status_label") + languages.get_text("photo_status_review"));
    }
    std::string reason;
    if (reasons.out_of_focus()) {
        // When the picture is both blurred and out of focus on the faces, only the missed focus is
        // named. Both texts get the same two arguments, score then limit, and their translations
        // must keep to that.
        reason = languages.get_text(reasons.focus_missed ? "review_focus_missed" : "review_blurry",
                                    format_score(findings->sharpness), format_score(limits.blur));
    }
    if (reasons.closed_faces > 0) {
        if (!reason.empty()) reason += "; ";
        reason += languages.get_text("review_eyes_closed", std::to_string(reasons.closed_faces),
                                     std::to_string(reasons.faces));
    }
    return wxString::FromUTF8(languages.get_text("review_label") + reason);
}

std::string format_photo_info(int width, int height, std::uintmax_t file_size) {
    // to_chars is independent of the locale: the decimal separator is always '.'.
    char megabytes[32];
    // to_chars writes no terminating zero, so the text ends at result.ptr. Even the largest 64-bit
    // size needs only 17 characters here.
    const auto result = std::to_chars(megabytes, megabytes + sizeof megabytes,
                                      static_cast<double>(file_size) / BYTES_PER_MB, std::chars_format::fixed, 2);
    return std::to_string(width) + "x" + std::to_string(height) + " - " + std::string(megabytes, result.ptr) +
           " MB";
}

StatusBlock::StatusBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                         const AnalysisFindings& findings, PhotoManager& photo_manager, Languages& languages, UIState& ui_state)
    : SidePanelBlock(parent, app_config, languages),
      _project_manager(project_manager),
      _findings(findings),
      _photo_manager(photo_manager),
      _ui_state(ui_state) {
    // The labels must exist before apply_theme() colours them. That call also fills the status
    // line; the view mode and photo lines wait for the first event.
    initialize_ui();
    bind_events();
    apply_theme();
}

void StatusBlock::initialize_ui() {
    // Comes first, because frame_box() is null until the frame has been created and every label
    // below is its child.
    wxStaticBoxSizer* frame_sizer = create_frame("status_title");
    view_mode_label = create_line(frame_box());
    photo_status_label = new wxStaticText(frame_box(), wxID_ANY, wxEmptyString);
    photo_status_label->SetFont(photo_status_label->GetFont().Bold());
    photo_info_label = create_line(frame_box());
    folder_info_label = create_line(frame_box());
    xmp_info_label = new PhotoXmpLine(frame_box(), _languages);
    // A plain label like the status line, not a shortened one, because its text is wrapped over
    // several lines. While hidden it takes no room in the sizer.
    notice_label = new wxStaticText(frame_box(), wxID_ANY, wxEmptyString);
    notice_label->Hide();

    frame_sizer->Add(view_mode_label, 0, wxEXPAND | wxALL, 5);
    frame_sizer->Add(photo_status_label, 0, wxEXPAND | wxALL, 5);
    frame_sizer->Add(notice_label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    frame_sizer->Add(new wxStaticLine(frame_box(), wxID_ANY), 0, wxEXPAND | wxALL, 5);
    frame_sizer->Add(photo_info_label, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    frame_sizer->Add(folder_info_label, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    frame_sizer->Add(xmp_info_label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
}

void StatusBlock::bind_events() {
    _subscriptions += AppEventSubscriptions::photo_loaded([this](const NoPayload&) { update_all_info(); });
    _subscriptions += AppEventSubscriptions::view_loupe_changed([this](const LoupePayload& payload) {
        // Kept, because update_photo_info() rebuilds the whole line on other events too and has to
        // add the scale again.
        _loupe_scale = payload.scale;
        update_photo_info();
    });
    _subscriptions += AppEventSubscriptions::photo_status_changed([this](const NoPayload&) { update_photo_status(); });
    _subscriptions += AppEventSubscriptions::view_grid_toggle([this](const GridPayload&) { update_all_info(); });
    _subscriptions +=
        AppEventSubscriptions::photo_filter_changed([this](const FilterPayload&) { update_view_mode_label(); });
    _subscriptions += AppEventSubscriptions::language_changed([this](const LangPayload&) { apply_language(); });
    _subscriptions += AppEventSubscriptions::theme_changed([this](const ThemePayload&) { apply_theme(); });
    // A refused selection is the one event that shows a notice. A new photo, a status change, an
    // updated album list or another filter takes it away again, through the subscriptions that
    // follow.
    _subscriptions += AppEventSubscriptions::photo_select_refused(
        [this](const NoPayload&) { show_notice("select_no_album"); });
    _subscriptions += AppEventSubscriptions::photo_loaded([this](const NoPayload&) { clear_notice(); });
    _subscriptions +=
        AppEventSubscriptions::photo_status_changed([this](const NoPayload&) { clear_notice(); });
    _subscriptions += AppEventSubscriptions::album_list_updated([this](const NoPayload&) { clear_notice(); });
    _subscriptions +=
        AppEventSubscriptions::photo_filter_changed([this](const FilterPayload&) { clear_notice(); });
    // A notice wrapped for another width is wrapped again.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Lets the panel's own size handling go on, which lays out the frame.
        event.Skip();
        // Wrapping is put off with CallAfter until the layout has settled. Comparing widths ends
        // the cycle: wrapping can resize the block and bring another size event, but at an
        // unchanged width that one does nothing. The key is tested again in the delayed call, as
        // the notice may have been cleared meanwhile.
        if (!_notice_key.empty() && frame_box()->GetClientSize().x != _notice_width) {
            CallAfter([this] { if (!_notice_key.empty()) show_notice_text(); });
        }
        if (frame_box()->GetClientSize().x != _status_width) CallAfter([this] { update_photo_status(); });
    });
}

void StatusBlock::show_notice(const std::string& key) {
    // The key is kept rather than the text, so that the notice can be built again for another
    // width or language.
    _notice_key = key;
    show_notice_text();
}

void StatusBlock::show_notice_text() {
    // Stored before relayout_column(), whose size events are compared with it.
    _notice_width = frame_box()->GetClientSize().x;
    // Wrap() puts line breaks into the label, so each wrapping starts from the unbroken text.
    notice_label->SetLabelText(text(_notice_key));
    // The label's borders and the frame's own edge.
    if (_notice_width > 20) notice_label->Wrap(_notice_width - 20);
    notice_label->Show();
    relayout_column();
}

void StatusBlock::clear_notice() {
    // An empty key means that no notice is up. Returning here spares the column a layout on each
    // photo change.
    if (_notice_key.empty()) return;
    _notice_key.clear();
    notice_label->SetLabelText(wxEmptyString);
    notice_label->Hide();
    relayout_column();
}

// Works from the inside out: the block's cached best size is dropped, then the block, its column
// and the scrolled window are laid out in turn. FitInside() comes last, since it takes the
// scrolling range from the finished layout. Under a parent that is not in a scrolled window, the
// last step is skipped.
void StatusBlock::relayout_column() {
    InvalidateBestSize();
    Layout();
    wxWindow* column = GetParent();
    if (!column) return;
    column->Layout();
    if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(column->GetParent())) {
        scrolled->Layout();
        scrolled->FitInside();
    }
}

void StatusBlock::update_all_info() {
    update_photo_status();
    update_photo_info();
    update_view_mode_label();
}

void StatusBlock::update_photo_status() {
    const ThemeSettings& theme = get_theme_settings(_app_config.theme());
    const std::string photo = _photo_manager.get_current_photo();
    wxString label;
    const char* colour = "fg";
    // The order of the tests sets the precedence: a flagged photo that has since been selected or
    // rejected shows that decision, not the review reason. The grid counts as having no current
    // photo.
    if (photo.empty() || _ui_state.is_grid_view()) {
        label = text("photo_status_none");
    } else if (_project_manager.is_selected(photo)) {
        label = text("photo_status_label") + text("photo_status_selected");
        colour = "green";
    } else if (is_rejected(_project_manager, photo)) {
        label = text("photo_status_label") + text("photo_status_rejected");
        colour = "red";
    } else if (is_flagged(_project_manager, photo)) {
        label = review_status_text(_languages, _findings.current(photo), _app_config.analysis_limits());
        colour = "review_text";
    } else {
        label = text("photo_status_label") + text("photo_status_pending");
    }
    _status_width = frame_box()->GetClientSize().x;
    photo_status_label->SetLabelText(label);
    // A reason may be longer than the panel is wide.
    if (_status_width > 20) photo_status_label->Wrap(_status_width - 20);
    photo_status_label->SetForegroundColour(theme.at(colour));
    // Wrap() marks its breaks with '\n', so two breaks mean three lines. Only another line count
    // changes the label's height and calls for a new layout.
    const int lines = static_cast<int>(photo_status_label->GetLabel().Freq('\n')) + 1;
    if (lines != _status_lines) {
        _status_lines = lines;
        relayout_column();
    }
    Refresh();
}

void StatusBlock::update_photo_info() {
    const std::string photo = _photo_manager.get_current_photo();
    std::error_code error;
    // The error_code overload does not throw. A file that is simply missing gives false with no
    // error, while a failed check gives false with `error` set; the branches below tell the two
    // apart.
    const bool present = !photo.empty() && fs::exists(fs::path(photo), error);
    // An empty path clears the XMP line and also drops a read still under way.
    xmp_info_label->show_for(_ui_state.is_grid_view() || !present ? std::string() : photo);
    if (_ui_state.is_grid_view() || photo.empty() || (!present && !error)) {
        photo_info_label->SetLabelText(wxEmptyString);
        folder_info_label->SetLabelText(wxEmptyString);
        return;
    }
    // file_size() reports through the same variable, so the next test covers both a failed check
    // and a file that vanished after it.
    const std::uintmax_t size = error ? 0 : fs::file_size(fs::path(photo), error);
    if (error) {
        photo_info_label->SetLabelText(text("invalid_image"));
        folder_info_label->SetLabelText(wxEmptyString);
        return;
    }
    const wxSize shown = _photo_manager.current_photo_size();
    wxString info = text("photo_info_label") + wxString::FromUTF8(format_photo_info(shown.x, shown.y, size));
    if (_photo_manager.raw_partner(photo)) info += "   " + text("raw_jpeg_pair");
    if (_loupe_scale) info += "   " + text("loupe_scale_label") + wxString::FromUTF8(*_loupe_scale);
    photo_info_label->SetLabelText(info);
    // Only the folder's own name is shown: "/photos/paris/a.jpg" gives "paris".
    folder_info_label->SetLabelText(text("folder_info_label") +
                                    wxString::FromUTF8(fs::path(photo).parent_path().filename().string()));
}

void StatusBlock::update_view_mode_label() {
    view_mode_label->SetLabelText(text(view_mode_key(_ui_state.photo_view_type())));
}

void StatusBlock::apply_theme() {
    // The walk recolours the whole block, so the labels' own colours have to follow it. The status
    // line comes last through update_photo_status(), as its colour depends on the photo.
    const ThemeSettings& theme = theme_walk();
    view_mode_label->SetForegroundColour(theme.at("fg"));
    photo_info_label->SetForegroundColour(theme.at("grey"));
    folder_info_label->SetForegroundColour(theme.at("grey"));
    xmp_info_label->SetForegroundColour(theme.at("grey"));
    notice_label->SetForegroundColour(theme.at("red"));
    update_photo_status();
    Refresh();
}

void StatusBlock::apply_language() {
    retitle_frame();
    Layout();
    // This also brings the XMP line into the new language: the photo is read again and its text is
    // built when the result arrives. The notice is not covered and is rebuilt from its key.
    update_all_info();
    if (!_notice_key.empty()) show_notice_text();
}

}  // namespace orvanta
