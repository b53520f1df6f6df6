/*
 * Supplies the panel, frame, translation and theme steps on which the side panel's blocks are
 * built, with two membership tests on the project's photo lists. A block calls create_frame() once
 * before it makes its controls, since frame_box() is null until then. The title's key is kept
 * rather than its text, so that retitle_frame() can translate it anew.
 */
#include "widgets/right_panel_components/side_panel_block.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "config/languages.h"
#include "model/app_config_manager.h"
#include "model/project_manager.h"

namespace orvanta {

// A linear search by exact string: the path must be spelled as it is in the list.
bool is_rejected(const ProjectManager& project_manager, const std::string& photo) {
    const PhotoList& rejected = project_manager.rejected_photos();
    return std::find(rejected.begin(), rejected.end(), photo) != rejected.end();
}

bool is_flagged(const ProjectManager& project_manager, const std::string& photo) {
    const PhotoList& flagged = project_manager.review_required_photos();
    return std::find(flagged.begin(), flagged.end(), photo) != flagged.end();
}

SidePanelBlock::SidePanelBlock(wxWindow* parent, AppConfigManager& app_config, Languages& languages)
    : wxPanel(parent, wxID_ANY), _app_config(app_config), _languages(languages) {}

wxStaticBoxSizer* SidePanelBlock::create_frame(const std::string& title_key) {
    _frame_title_key = title_key;
    _frame = new wxStaticBox(this, wxID_ANY, text(title_key));
    auto* frame_sizer = new wxStaticBoxSizer(_frame, wxVERTICAL);
    auto* block_sizer = new wxBoxSizer(wxVERTICAL);
    block_sizer->Add(frame_sizer, 1, wxEXPAND);
    SetSizer(block_sizer);
    return frame_sizer;
}

void SidePanelBlock::retitle_frame() {
    if (_frame != nullptr) _frame->SetLabel(text(_frame_title_key));
}

const ThemeSettings& SidePanelBlock::theme_walk(const std::optional<std::string>& theme) {
    const std::string name = theme.value_or(_app_config.theme());
    // This is the free function: the class has no apply_theme() of its own, while in the derived
    // blocks their member would hide it.
    apply_theme(this, name);
    const ThemeSettings& record = get_theme_settings(name);
    if (_frame != nullptr) _frame->SetForegroundColour(record.at("fg"));
    return record;
}

wxString SidePanelBlock::text(const std::string& key) const {
    return wxString::FromUTF8(_languages.get_text(key));
}

}  // namespace orvanta
