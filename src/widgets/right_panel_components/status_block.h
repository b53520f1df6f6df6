#pragma once
// The status block: the view mode, the current photo's status (selected,
// rejected or pending, in the theme's signal colours), its displayed pixel size
// with its file size, and the name of the folder that holds it. Read-only: it
// publishes nothing and redraws on "photo.loaded", "photo.status_changed",
// "view.grid" and "photo.filter_changed".
//
// A RAW+JPEG pair says so after its sizes ("RAW+JPEG"); while the loupe is
// open, the info line ends with its scale ("Zoom: 1:1"). Below the folder, the
// rating, label and keywords the photo's XMP holds (photo_xmp_line.h).
//
// Below the status it says why a decision was not made ("photo.select_refused":
// no active album), in the theme's red, wrapped to the block's width; the notice
// goes once the user moves on, decides, or changes the albums or the filter.
//
// Its label colours ("fg", "grey" and the status colours) are set after every
// theme walk. User-interface thread only; the references it is given outlive it.

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/findings.h"
#include "widgets/right_panel_components/side_panel_block.h"

class wxStaticText;

namespace orvanta {

class PhotoManager;
class PhotoXmpLine;
class AnalysisFindings;
class ProjectManager;
class UIState;

class StatusBlock : public SidePanelBlock {
public:
    StatusBlock(wxWindow* parent, AppConfigManager& app_config, ProjectManager& project_manager,
                const AnalysisFindings& findings, PhotoManager& photo_manager, Languages& languages, UIState& ui_state);

    void update_all_info();
    void update_photo_status();
    void update_photo_info();
    void update_view_mode_label();
    void apply_theme();
    void apply_language();
    // Shows the text of `key` as the notice; clear_notice() takes it away.
    void show_notice(const std::string& key);
    void clear_notice();

    wxStaticText* view_mode_label = nullptr;
    wxStaticText* photo_status_label = nullptr;
    wxStaticText* photo_info_label = nullptr;
    wxStaticText* folder_info_label = nullptr;
    PhotoXmpLine* xmp_info_label = nullptr;
    // Hidden while there is no notice.
    wxStaticText* notice_label = nullptr;

private:
    void initialize_ui();
    void bind_events();
    // Sets the notice's text in the current language, wrapped to the block.
    void show_notice_text();
    // The block's height changed: the side panel's column is laid out again.
    void relayout_column();

    std::string _notice_key;
    std::optional<std::string> _loupe_scale;
    int _notice_width = 0;
    int _status_width = 0;
    int _status_lines = 1;

    ProjectManager& _project_manager;
    const AnalysisFindings& _findings;
    PhotoManager& _photo_manager;
    UIState& _ui_state;
};

// A score as the status shows it, cut (not rounded): whole numbers from 10 up,
// one decimal below.
std::string format_score(double value);

// The status of a photo flagged for review: "Review: " and why, under `limits`
// ("blurry (sharpness 22, limit 35)" on the frame, "focus missed on the faces
// (sharpness 21, limit 35)", "eyes closed on 1 of 6 faces", both
// joined by "; "); "Photo: Review" when its findings give no reason.
wxString review_status_text(const Languages& languages, const PhotoFindings* findings,
                            const AnalysisLimits& limits);

// The info line's value: "<width>x<height> - <megabytes, two decimals> MB", a
// megabyte being 1048576 bytes.
std::string format_photo_info(int width, int height, std::uintmax_t file_size);

}  // namespace orvanta
